// A probe for the layers test: a platform object that calls a name the shell defines, with no
// include of the shell (it declares the name itself). The reference check must refuse the call.
int LayersProbeShellAnswer();

int LayersProbePlatformAnswer() { return LayersProbeShellAnswer() + 1; }
