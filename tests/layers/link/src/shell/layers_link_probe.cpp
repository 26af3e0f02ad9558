// A probe for the layers test: a name the shell defines, which the platform probe below calls.
int LayersProbeShellAnswer() { return 42; }
