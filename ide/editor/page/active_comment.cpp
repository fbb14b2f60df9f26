// Active comments on the editor page: the floating button, creating a
// comment's file, and what hovering and clicking a comment does.
#include <QImage>
#include <fstream>
#include <unistd.h>

#include "ide/editor/page/editor_page.h"
#include "ide/editor/page/page_host.h"
#include "ide/editor/page/page_links.h"
#include "ide/editor/page/comment_file.h"
#include "ide/projects/project.h"
#include "ide/common/dialogs.h"
#include "platform/paths.h"
#include "ide/common/file_names.h"
#include "platform/qt/qt_text.h"

namespace qb::ide::editor {

namespace {

// True for anything at that path, a folder included, since F_OK asks only whether the name exists;
// an empty name counts as absent.
bool Exists(const std::string& fileName) { return !fileName.empty() && ::access(fileName.c_str(), F_OK) == 0; }

QString Q(const std::string& text) { return platform::AnsiToQString(text); }

// The project file an "OpenFile" event names: one of its other files, else
// one of its pictures (full name); empty when the project has none of that
// name.
std::string FindProjectFile(const TIdeProject& project, const std::string& name) {
  std::string path = FindOtherFile(project, name);
  return path.empty() ? FindImageFile(project, name) : path;
}

}  // namespace

// Leaves the button's caption, tag and tooltip as they were. AdvGlowButton1Click depends on this:
// it hides the button first and reads the tag and tooltip afterwards.
void TfrmEditor::HideFloatingButton() {
  if (!AdvGlowButton1) return;
  AdvGlowButton1->hide();
  AdvGlowButton1->setEnabled(false);
}

// Offers the button for whatever stands before the caret, an active comment being tested before an
// interrupt word. The tag tells AdvGlowButton1Click which of the two was found: 0 for a comment, 1
// for an interrupt. An early return changes nothing on the button, so one already visible stays
// until HideFloatingButton is called.
void TfrmEditor::PlaceFloatingButton() {
  if (IsPicture || !SrcEditor || !AdvGlowButton1) return;
  TSynEdit& ed = *SrcEditor;
  // The caret's pixels are relative to the editor's viewport; the button is moved in this page's
  // coordinates, hence the mapping.
  QPoint caret = ed.viewport()->mapTo(this, ed.RowColumnToPixels(ed.CaretDisplayPos()));
  if (IsActiveCommentBeforeCaret()) {
    TIdeProject* project = host_.ActiveProject();
    if (!project) return;
    std::string hint = ActiveCommentHint(ed.GetCaretLineText());
    if (hint.empty()) return;
    // The path is plain concatenation, so ProjectFolder has to end with its own separator.
    bool listed = IsListedActiveComment(*project, project->ProjectFolder + hint + ".xml");
    // The caption is also state: CreateActiveComment compares it with "Edit Current Comment" to
    // choose between opening the editor and creating a file, so the two texts must change
    // together.
    AdvGlowButton1->setText(listed ? QStringLiteral("Edit Current Comment") : QStringLiteral("Add Comment To Project"));
    // The tooltip carries the comment's name to the click handler, which passes it to
    // CreateActiveComment.
    AdvGlowButton1->setToolTip(Q(hint));
    if (ActiveComments.CreateEditor) ActiveComments.CreateEditor();
    if (ActiveComments.RememberRow) ActiveComments.RememberRow(ed.CaretY());
    AdvGlowButton1->setProperty("tag", 0);
    AdvGlowButton1->adjustSize();
    AdvGlowButton1->move(caret + QPoint(200, 0));
  } else if (IsInterruptKeywordBeforeCaret()) {
    AdvGlowButton1->setText(QStringLiteral("Interrupt Assistant"));
    AdvGlowButton1->setProperty("tag", 1);
    AdvGlowButton1->adjustSize();
    // One line height below the caret, so the button does not cover the word being typed. The
    // tooltip is not set here, and the click does not read it when the tag is 1.
    AdvGlowButton1->move(caret + QPoint(0, ed.LineHeight()));
  } else {
    return;
  }
  AdvGlowButton1->raise();
  AdvGlowButton1->show();
  AdvGlowButton1->setEnabled(true);
}

void TfrmEditor::AdvGlowButton1Click() {
  HideFloatingButton();
  if (AdvGlowButton1->property("tag").toInt() == 0)
    CreateActiveComment(platform::QStringToAnsi(AdvGlowButton1->toolTip()));
  else
    host_.RunInterruptAssistant();
}

// With the "edit" caption this only opens the comment editor. Otherwise it works in the order name
// check, file on disk, project entry, editor; a refused name or a failed write returns before the
// project is touched.
void TfrmEditor::CreateActiveComment(const std::string& hint) {
  if (AdvGlowButton1 && AdvGlowButton1->text() == QStringLiteral("Edit Current Comment")) {
    if (ActiveComments.ShowEditor) ActiveComments.ShowEditor();
    return;
  }
  TIdeProject* project = host_.ActiveProject();
  if (!project) return;
  std::string name = hint;
  if (name.find("ac:") != std::string::npos) name.erase(0, 3);
  std::string file = ActiveCommentFile(name);
  // A name with a separator or ".." would put the file outside the project
  // folder: refused like the characters no file name may hold.
  if (HasInvalidActiveCommentChar(name) || file.empty()) {
    host_.Dialogs().ShowError(Q(kInvalidActiveCommentTitle), Q(kInvalidActiveCommentText), {});
    return;
  }
  // A comment file that is already there (say one removed from the project
  // earlier) keeps its content and only joins the project again.
  if (!Exists(file)) {
    if (!platform::WriteFileReplacing(file, NewActiveCommentXml(name))) {
      host_.Dialogs().ShowError(QStringLiteral("Cannot create file"),
                                "Cannot create file \"" + QPath(file) + "\".", {});
      return;
    }
  }
  // The project takes the file before any callback runs, and the editor is shown before a comment
  // is selected in it. Each callback is optional and tested before its call.
  project->AddFile(file, false, 0, 0);
  if (ActiveComments.AddFileToProject) ActiveComments.AddFileToProject(file);
  if (ActiveComments.ShowEditor) ActiveComments.ShowEditor();
  if (ActiveComments.SelectLastComment) ActiveComments.SelectLastComment();
}

// Hovering checks a comment in stages: listed in the project, present on disk, readable, picture
// found, linked file found. A stage that fails ends the work, so at most one question is asked per
// call. The length test keeps substr(3), which drops the three-character prefix, from throwing on
// a shorter token.
void TfrmEditor::Search4MouseMoveEvent(const std::string& token, TDisplayCoord position) {
  TIdeProject* project = host_.ActiveProject();
  if (!project || !SrcEditor || token.size() < 3) return;
  std::string file = ActiveCommentFile(token.substr(3));
  if (file.empty()) return;
  if (!IsListedActiveComment(*project, file)) {
    int answer = host_.Dialogs().AskYesNoCancel(
        QStringLiteral("Active Comment file was not found in search paths!"),
        QStringLiteral("Would you like to add file to project?"),
        QStringLiteral("If you choose No, Active Comment will be removed from code!"));
    if (answer == idYes) {
      if (ActiveComments.AddExistingFileToGroup) ActiveComments.AddExistingFileToGroup("Active Comments Files");
    } else if (answer == idNo && !SrcEditor->GetReadOnly()) {
      // The comment's token leaves its line; the rest of the line stays.
      TSynEdit& ed = *SrcEditor;
      std::string found;
      platform::TSynHighlighterAttributes* attribute = nullptr;
      int start = 0, kind = 0;
      // The token is looked up again after the question has been answered; if the text at that
      // position is no longer the same token, nothing is removed.
      if (!ed.AttributeAtPosition(position, found, attribute, start, kind) || found != token) return;
      int row = position.Row;
      std::string line = ed.Lines().Get(ed.RowToLine(row) - 1);
      // The column just past the old text, taken before the erase so that the block covers the
      // whole line. For "x:=1; ac:Foo" the size is 12 and end is 13; the token starts at column 7,
      // so erase(6, 6) leaves "x:=1; ".
      int end = static_cast<int>(line.size()) + 1;
      line.erase(start - 1, token.size());
      ed.BeginUndoBlock();
      ed.SetCaretAndBlock({end, row}, {1, row}, {end, row});
      ed.SetSelText(line);
      ed.EndUndoBlock();
      ed.SetModified(true);
      Parsed = false;
      Timer1Timer();
    }
    return;
  }
  // A comment that is listed but gone from disk is passed over without a message; the question
  // above is only for unlisted ones.
  if (!Exists(file)) return;
  comments::TCommentRead read = comments::ReadActiveComment(file);
  if (!read.Ok) {
    ShowActiveCommentError(file, read.Problem);
    return;
  }
  const comments::TActiveComment& comment = read.Comment;
  // The attribute, "Image" or "File", selects both the add callback on Yes and the reference that
  // RemoveEvent drops on No. Cancel changes nothing. Stopping the timer first keeps a pending
  // preview from coming up around the question.
  auto ask = [&](const char* instruction, const char* content, const char* attribute) {
    activeImageTimer.stop();
    int answer = host_.Dialogs().AskYesNoCancel(
        QString::fromLatin1(instruction), QString::fromLatin1(content),
        QStringLiteral("If you choose No, all references to this file will be removed from Active Comment!"));
    if (answer == idYes) {
      if (ActiveComments.ShowEditor) ActiveComments.ShowEditor();
      auto& add = std::string(attribute) == "Image" ? ActiveComments.AddImage : ActiveComments.AddFile;
      if (add) add();
    } else if (answer == idNo) {
      if (ActiveComments.RemoveEvent) ActiveComments.RemoveEvent(file, attribute);
      if (ActiveComments.ResetEvents) ActiveComments.ResetEvents();
      if (ActiveComments.ReloadList) ActiveComments.ReloadList();
    }
  };
  // The picture first (missing: the question; else its preview), then the file.
  if (!comment.Image.empty()) {
    std::string picture = FindImageFile(*project, comment.Image);
    if (picture.empty()) {
      ask("Image file linked to this active comment was not found in search paths!",
          "Would you like to add image file to project?", "Image");
      return;
    }
    // While a preview is visible, further hovering neither reloads the picture nor restarts the
    // timer.
    if (comment.OnMouseOver == "PreviewImage" && ImagePreview->isHidden() && Exists(picture)) {
      // Read by the file's bytes through the one read helper.
      std::string bytes;
      QImage image;
      // A picture that cannot be read or decoded leaves the image null, and the preview is then
      // skipped without a message.
      if (platform::ReadFileBytes(picture, bytes, kPageReadLimit, nullptr))
        image = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
      if (!image.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(image);
        // Only larger pictures are scaled, with their proportions kept: 1600 by 800 becomes 400 by
        // 200, while 300 by 200 stays as it is.
        if (pixmap.width() > 400 || pixmap.height() > 400)
          pixmap = pixmap.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        ImagePreview->setPixmap(pixmap);
        ImagePreview->resize(pixmap.size() + QSize(2, 2));
        // Nothing here shows the label; it is only filled and sized, and the rest is left to the
        // timer.
        activeImageTimer.start();
      }
    }
  }
  // Reached also when a preview was just prepared; the question then stops the timer started
  // above.
  if (!comment.File.empty() && FindProjectFile(*project, comment.File).empty())
    ask("File linked to this active comment was not found in search paths!",
        "Would you like to add file to project?", "File");
}

void TfrmEditor::ShowActiveCommentError(const std::string& file, const std::string& problem) {
  host_.Dialogs().ShowError(
      QStringLiteral("XML Error"),
      QStringLiteral("Active Comment Editor could not load a file. An XML file for current Active Comment is invalid"),
      QStringLiteral("You have probably changed a XML outside of IDE") + "\n" + QPath(file) + ": " + Q(problem));
}

// Shared by the three click handlers. The preview timer is stopped before any check, so even a
// click that leads nowhere cancels a pending preview. Unlike hovering, it does not ask whether the
// comment is listed in the project, only whether its file exists.
void TfrmEditor::RunActiveCommentEvent(const std::string& token, const char* eventName, bool leftClick) {
  activeImageTimer.stop();
  if (ActiveComments.SetDocumentInactive) ActiveComments.SetDocumentInactive();
  TIdeProject* project = host_.ActiveProject();
  if (!project || token.size() < 3) return;
  std::string file = ActiveCommentFile(token.substr(3));
  if (!Exists(file)) return;
  comments::TCommentRead read = comments::ReadActiveComment(file);
  if (!read.Ok) {
    ShowActiveCommentError(file, read.Problem);
    return;
  }
  const comments::TActiveComment& comment = read.Comment;
  // Any event name other than the first two selects the double-click action.
  const std::string event = std::string(eventName) == "OnLeftClick"    ? comment.OnLeftClick
                            : std::string(eventName) == "OnRightClick" ? comment.OnRightClick
                                                                       : comment.OnDblClick;
  // The launcher opens a web address only as one (http or https) and a
  // file only as a document of the project; nothing is run as a program.
  if (event == "OpenUrl" && !comment.Url.empty()) host_.Launch(TLaunchKind::WebAddress, comment.Url);
  // Control also comes here after a web address was launched, so the linked file is checked
  // whatever the action was.
  if (comment.File.empty()) return;
  std::string path = FindProjectFile(*project, comment.File);
  if (!path.empty()) {
    if (event == "OpenFile") host_.Launch(TLaunchKind::LocalFile, path);
  } else if (leftClick) {
    // Only a left click drops a file reference the project cannot resolve, and it does so without
    // the question that hovering asks; right and double clicks leave the comment unchanged.
    if (ActiveComments.RemoveEvent) ActiveComments.RemoveEvent(file, "File");
    if (ActiveComments.ReloadList) ActiveComments.ReloadList();
  }
}

void TfrmEditor::Search4LeftClickEvent(const std::string& token) { RunActiveCommentEvent(token, "OnLeftClick", true); }
void TfrmEditor::Search4RightClickEvent(const std::string& token) {
  RunActiveCommentEvent(token, "OnRightClick", false);
}
void TfrmEditor::Search4MousedblClickEvent(const std::string& token) {
  RunActiveCommentEvent(token, "OnDblClick", false);
}

}  // namespace qb::ide::editor
