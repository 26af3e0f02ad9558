// Veyra Zuriva: the ripping worker, started by melograver with no arguments.
#include <glib.h>

#include <cstdio>

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  std::printf("veyra-zuriva: started and stopped\n");
  return 0;
}
