// Downloads an http or https address into a file, waiting for the end as
// the update check and the product-links loader expect.
#pragma once

#include <QString>

namespace qb::ide {

// True when the whole body arrived (HTTP success) and was written to the
// file; any failure gives false and leaves an existing file as it was.
// Other schemes ("file:", "ftp:") are refused. Window messages are
// processed while waiting; `timeoutMs` bounds a stalled transfer.
bool DownloadUrlToFile(const QString& url, const QString& fileName, int timeoutMs = 30000);

}  // namespace qb::ide
