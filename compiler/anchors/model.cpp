// Keeps the model library non-empty while its folder grows.
namespace qb { int modelLibraryAnchor() { return 0; } }
