// Keeps the avr library non-empty while its folder grows.
namespace qb { int avrLibraryAnchor() { return 0; } }
