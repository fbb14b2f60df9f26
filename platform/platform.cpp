// Anchor of the platform library; the stand-ins live in the files beside it.
namespace qb::platform {
int platformLibraryAnchor() { return 0; }
}
