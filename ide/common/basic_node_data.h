// The node record of every tree view of the IDE. A tree keeps one
// TBasicNodeData per node and owns it through the node; the record carries
// the caption, the image, the object the node stands for and a few texts
// the tree's handlers read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qb {
class TSymbol;
}

namespace qb::ide {

class TBasicNodeData {
 public:
  int32_t Kind = 0;         // category of the node inside its tree
  std::string Text;         // caption; also what the tree filter matches
  std::string FileName;     // full path the node stands for, where there is one
  std::string Folder;       // a folder (project manager: Folder + Text is the file)
  std::string FullName;     // the entry as the owning list stores it
  int32_t ImageIndex = 0;   // index into the tree's images; -1 for none
  int32_t Tag = 0;          // appended in decimal to Text by the tree filter
  void* Data = nullptr;     // the object the node stands for; never owned
  uint8_t State = 0;        // per-tree state

  // Arguments in the order every tree passes them: text, image, linked
  // object, kind. Every other field starts zero or empty.
  TBasicNodeData(std::string text, int32_t imageIndex, void* data, int32_t kind);
  ~TBasicNodeData();
  TBasicNodeData(const TBasicNodeData&) = delete;
  TBasicNodeData& operator=(const TBasicNodeData&) = delete;

  // Takes a private full copy of `symbol` (names and content records
  // included) and links the node to it, so the node stays valid after the
  // reader that made the symbol is gone. A node takes at most one copy; a
  // second call replaces the first.
  void AssignSymbolCopy(const TSymbol& symbol);
  TSymbol* SymbolCopy() const { return FSymbolCopy.get(); }

  // Links the node to a symbol it does not own (Data := symbol) and
  // remembers that Data is a symbol.
  void LinkSymbol(TSymbol* symbol);
  // The symbol Data links, when Data was set by LinkSymbol or
  // AssignSymbolCopy and not changed since; nullptr otherwise.
  TSymbol* LinkedSymbol() const { return Data != nullptr && Data == FLinkedSymbol ? FLinkedSymbol : nullptr; }

 private:
  std::unique_ptr<TSymbol> FSymbolCopy;
  TSymbol* FLinkedSymbol = nullptr;
};

}  // namespace qb::ide
