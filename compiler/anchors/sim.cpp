// Keeps the sim library non-empty while its folder grows.
namespace qb { int simLibraryAnchor() { return 0; } }
