// Anchor of the compiler core library; the parts live in the folders beside it.
namespace qb {
int coreLibraryAnchor() { return 0; }
}
