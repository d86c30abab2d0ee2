// SIEVER: the upload tester. The run driver is not wired in yet.
int main() {
    return 0;
}
