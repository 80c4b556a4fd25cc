// The resource library needs one object of its own; the data lives in the
// generated resource objects.
namespace tessaly_resources {
int Anchor() { return 0; }
}  // namespace tessaly_resources
