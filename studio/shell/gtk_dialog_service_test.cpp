#include "studio/shell/gtk_dialog_service.h"

#include <gtest/gtest.h>

namespace tessil::studio {
namespace {

// Asked for on the main thread, a dialog would wait for that same thread
// forever; the service aborts instead.
TEST(GtkDialogServiceDeathTest, ADialogAskedForOnTheMainThreadAborts) {
  EXPECT_DEATH(
      {
        g_main_context_acquire(g_main_context_default());
        GtkDialogService dialogs(nullptr);
        (void)dialogs.choose_open(app::FileDialogRequest{});
      },
      "invariant broken: file dialogs are asked for off the main thread");
}

}  // namespace
}  // namespace tessil::studio
