// Unfinished: the entry point.
int main() { return 0; }
