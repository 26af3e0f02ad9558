// Melograver: the desktop application.
#include <glib.h>

#include <cstdio>

int main(int argc, char** argv) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
      },
      loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  std::printf("melograver: started and stopped\n");
  return 0;
}
