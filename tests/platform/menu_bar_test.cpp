// The host's main menu as data: reading a GtkBuilder menu bar (nesting, separators, check items,
// key equivalents), refusing files without it, validating items before they are shown and
// choosing only enabled items.
#include "host/menu_bar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/run_folder.h"
#include "host/ui.h"

namespace {

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. Writing the same name again replaces the earlier content.
std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
  const std::filesystem::path path = melo_test::RunFolder("melo-tests") / name;
  std::ofstream(path) << text;
  return path;
}

// The bar "Other" comes first, so a reader that took the first bar instead of matching the id
// would be caught. The entity in the first label must be decoded, and "c:" sits one submenu deeper
// than "a:" and has an accelerator without modifiers.
constexpr const char* kFixture = R"(<?xml version="1.0" encoding="UTF-8"?>
<interface>
  <object class="GtkMenuBar" id="Other"><child><object class="GtkMenuItem" id="other:"/></child></object>
  <object class="GtkMenuBar" id="Bar">
    <child>
      <object class="GtkMenuItem" id="menuFirst">
        <property name="label">First &amp; more</property>
        <child type="submenu">
          <object class="GtkMenu" id="menuFirstItems">
            <child>
              <object class="GtkMenuItem" id="a:">
                <property name="visible">True</property>
                <property name="label">A…</property>
                <accelerator key="a" signal="activate" modifiers="GDK_CONTROL_MASK|GDK_SHIFT_MASK"/>
              </object>
            </child>
            <child><object class="GtkSeparatorMenuItem" id="separator1"/></child>
            <child>
              <object class="GtkCheckMenuItem" id="b:"><property name="label">B</property></object>
            </child>
            <child>
              <object class="GtkMenuItem" id="menuSub">
                <property name="label">Sub</property>
                <child type="submenu">
                  <object class="GtkMenu" id="menuSubItems">
                    <child>
                      <object class="GtkMenuItem" id="c:">
                        <property name="label">C</property>
                        <accelerator key="F11" signal="activate"/>
                      </object>
                    </child>
                  </object>
                </child>
              </object>
            </child>
          </object>
        </child>
      </object>
    </child>
  </object>
</interface>
)";

TEST(MenuBar, ReadsMenusItemsKeysAndSeparatorsInOrder) {
  std::vector<host::ui::MenuItem> bar;
  std::string error;
  ASSERT_TRUE(host::ui::MenuBar_ReadFile(WriteFile("menu.ui", kFixture), "Bar", &bar, &error)) << error;
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_EQ(bar[0].id, "menuFirst");
  EXPECT_EQ(bar[0].title, "First & more");
  // The separator takes a place of its own, so the indices follow the file: "a:", the separator,
  // "b:" and "menuSub".
  const std::vector<host::ui::MenuItem>& items = bar[0].children;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, "a:");
  EXPECT_EQ(items[0].title, "A…");
  EXPECT_EQ(items[0].key, "a");
  // Both masks joined by '|' are read, and the modifier that is not named stays off.
  EXPECT_TRUE(items[0].control && items[0].shift && !items[0].alt);
  EXPECT_FALSE(items[0].checkable);
  EXPECT_TRUE(items[1].separator);
  EXPECT_TRUE(items[2].checkable);
  ASSERT_EQ(items[3].children.size(), 1u);
  EXPECT_EQ(items[3].children[0].id, "c:");
  EXPECT_EQ(items[3].children[0].key, "F11");
  EXPECT_FALSE(items[3].children[0].control);
}

TEST(MenuBar, RefusesFilesWithoutTheBar) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The first text is well formed but has no bar "Missing". The second names that bar and then
  // breaks off with its elements open, so finding the id is not enough. The third has no content
  // at all.
  const std::vector<Case> cases = {
      {"another bar only", kFixture},
      {"not markup", "<interface><object class=\"GtkMenuBar\" id=\"Missing\">"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    std::vector<host::ui::MenuItem> bar;
    std::string error;
    EXPECT_FALSE(host::ui::MenuBar_ReadFile(WriteFile("bad.ui", c.text), "Missing", &bar, &error)) << c.what;
    // A refusal must come with a reason for the caller to show.
    EXPECT_FALSE(error.empty()) << c.what;
  }
  std::vector<host::ui::MenuItem> bar;
  std::string error;
  EXPECT_FALSE(host::ui::MenuBar_ReadFile("/nonexistent/menu.ui", "Bar", &bar, &error));
}

TEST(MenuBar, ValidatesBeforeShowingAndChoosesOnlyEnabledItems) {
  host::ui::UI_ResetForTests();
  std::vector<host::ui::MenuItem> bar;
  std::string error;
  ASSERT_TRUE(host::ui::MenuBar_ReadFile(WriteFile("menu.ui", kFixture), "Bar", &bar, &error)) << error;
  // The choose callback keeps a reference to this vector, so it must outlive the installed menu;
  // the reset at the end of the test removes the menu first.
  std::vector<std::string> chosen;
  // The first callback may change each item before it is shown, the second receives the id of a
  // chosen one. Here "a:" becomes disabled, "b:" checked and "c:" renamed, which also shows that
  // validation reaches items in nested menus.
  host::ui::MenuBar_Install(
      bar,
      [](host::ui::MenuItem& item) {
        item.enabled = item.id != "a:";
        item.checked = item.id == "b:";
        if (item.id == "c:") item.title = "C again";
      },
      [&chosen](const std::string& id) { chosen.push_back(id); });
  const std::vector<host::ui::MenuItem> shown = host::ui::MenuBar_Items();
  EXPECT_FALSE(shown[0].children[0].enabled);
  EXPECT_TRUE(shown[0].children[2].checked);
  EXPECT_EQ(shown[0].children[3].children[0].title, "C again");
  EXPECT_FALSE(host::ui::MenuBar_Choose("a:")) << "a disabled item was chosen";
  // "menuSub" was left enabled by the validation, so it is refused for having a submenu, not for
  // being disabled.
  EXPECT_FALSE(host::ui::MenuBar_Choose("menuSub")) << "a menu is no action";
  EXPECT_FALSE(host::ui::MenuBar_Choose("nothing:"));
  EXPECT_TRUE(host::ui::MenuBar_Choose("c:"));
  // One entry proves that the three refused choices did not reach the callback.
  EXPECT_EQ(chosen, std::vector<std::string>{"c:"});
  host::ui::UI_ResetForTests();
  EXPECT_TRUE(host::ui::MenuBar_Items().empty()) << "the reset kept the menu";
}

}  // namespace
