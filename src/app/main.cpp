// tarvek-dap: the Michelson debug adapter, speaking DAP on standard input and output.
int main() { return 0; }
