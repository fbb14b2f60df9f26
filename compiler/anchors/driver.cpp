// Keeps the driver library non-empty while its folder grows.
namespace qb { int driverLibraryAnchor() { return 0; } }
