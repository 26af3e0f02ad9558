// A weak definition: the definition check (cmake/check_definitions.sh) must refuse a source
// folder holding one. Never compiled.
__attribute__((weak)) int g_WeakForTheCheck = 1;
