// Keeps the ir library non-empty while its folder grows.
namespace qb { int irLibraryAnchor() { return 0; } }
