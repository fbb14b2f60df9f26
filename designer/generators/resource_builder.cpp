#include "designer/generators/resource_builder.h"

#include "designer/core/resource_file.h"
#include "designer/diagram/capabilities.h"
#include "designer/generators/gen_utils.h"

namespace qb::generators {

std::string TResourceBuilder::Generate(const TFontList& fonts, const TMyImageList& images, TStringList& moduleLines,
                                       TStringList& headerLines, std::string& stream) {
  auto settings = qb::designer::TResourceSettings::FromActiveProject();
  settings.Language = FLanguage;
  qb::designer::TResource resource(settings);
  for (size_t i = 0; i < fonts.Count(); ++i) resource.Fonts.push_back({fonts.GetFontName(i), fonts.Entries[i].Lines});
  for (const TImageInfo& info : images.Items()) {
    qb::designer::TResourceImage image{info.FileName, info.Identifier, {}};
    auto* owner = info.Owners.empty() ? nullptr : info.Owners.front();
    // A widget without a picture: the placeholder, as the picture arrays
    // have it.
    image.Placeholder = owner != nullptr && (info.FileName.empty() || info.FileName == "no_image_TFT_bmp.bmp");
    if (auto* picture = qb::diagram::query<qb::diagram::IOvImageProperties>(owner); picture && !image.Placeholder) {
      const std::string path = picture->GetPicturePath();
      if (!path.empty()) image.PicturePath = PicturePathInProject(path);
      // A file that cannot be read: the picture the widget holds (or the
      // designer's placeholder), as the picture arrays take it.
      TPictureSource source = TPictureSource::None;
      std::string bytes = WidgetPictureBytes(path, owner, source);
      if (source == TPictureSource::Held || source == TPictureSource::Placeholder) image.Bytes = std::move(bytes);
    }
    resource.Images.push_back(std::move(image));
  }
  const std::string failure = resource.Generate(moduleLines, headerLines, stream);
  FLeftOutPixels = resource.LeftOutPixels();
  return failure;
}

}  // namespace qb::generators
