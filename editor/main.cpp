// SIEVECFG: the configuration editor. The editor driver is not wired in yet.
int main() {
    return 0;
}
