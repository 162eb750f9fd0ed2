// Linked with one whole layer and the layers below it: the build of this
// program fails when the layer calls anything above it.
int main() { return 0; }
