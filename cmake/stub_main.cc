// Stand-in entry until the command exists.
int main() { return 2; }
