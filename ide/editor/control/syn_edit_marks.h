// Marks of the editor's gutter (bookmarks and others) and their list, and the
// bookmark options the control reads.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace qb::ide::editor {

// A mark on a buffer line. A bookmark has a BookmarkNumber of 0..9.
class TSynEditMark {
 public:
  int Line = 0;
  int Char = 0;
  int ImageIndex = 0;
  int BookmarkNumber = -1;
  bool Visible = false;
  // The built-in glyphs are drawn instead of an image list.
  bool InternalImage = false;

  bool IsBookmark() const { return BookmarkNumber >= 0; }
};

// Owns its marks; tells OnChange of every addition and removal.
class TSynEditMarkList {
 public:
  TSynEditMark* Add(std::unique_ptr<TSynEditMark> mark);
  // Removes and frees a mark of the list; false when it is not one.
  bool Remove(const TSynEditMark* mark);
  void Clear();
  int Count() const { return static_cast<int>(marks_.size()); }
  TSynEditMark* Items(int index) const { return marks_[index].get(); }
  // Marks on a buffer line, in list order.
  std::vector<TSynEditMark*> MarksOfLine(int line) const;

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::unique_ptr<TSynEditMark>> marks_;
};

// Bookmark options. Only whether the owner supplies its own glyph list
// matters to the model; the drawing belongs to the view.
struct TSynBookMarkOpt {
  bool BookmarkImages = false;
  bool EnableKeys = true;
  bool GlyphsVisible = true;
  int LeftMargin = 2;
  int Xoffset = 12;
};

}  // namespace qb::ide::editor
