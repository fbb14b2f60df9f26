// Keeps the frontend library non-empty while its folder grows.
namespace qb { int frontendLibraryAnchor() { return 0; } }
