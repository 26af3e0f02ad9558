// The about box: the program's picture, its version and build date, the rights notice and the
// notice on the MPEG Layer-3 licence. A modal window; clicking the picture or closing the window
// ends it (always with response 1).
//
// Global records (about_dialog.cpp): the dialog's slot (the model of the last opening). Main task
// only.
#pragma once

#include <string>

#include "dialogs/dialog_model.h"

// The maker's rights line, and the MPEG Layer-3 licence notice (after two line breaks in the box).
inline constexpr const char* kAboutRightsNotice = "Copyright \u00A9 2026 the Melograver developers";
inline constexpr const char* kAboutMp3Notice =
    "MPEG Layer-3 audio coding technology is used under licence from Fraunhofer IIS and Thomson.";

// The about box's model (`AboutDialogWindowController`): nothing to edit, nothing to apply.
class AboutDialogModel : public DialogModel {
 public:
  std::string imagePath;       // "MelograverAboutImage" among the resources
  std::string versionLabel;    // "MGS_version", the version, "MGS_spacedhyphen", the build date
  std::string copyrightLabel;  // "%s. %s": the rights notice and "MGS_rightsres"
  std::string thirdParties;    // two line breaks and the MPEG Layer-3 notice

  void Load() override;
  host::ui::DialogForm Form() const override;
  // `aboutImage:`: clicking the picture closes the window.
  void Take(const host::ui::DialogField& field) override;
  void Apply() override {}

 private:
  bool closeAsked_ = false;
};

// Runs the about box modally (`menuAppAbout:`).
void OpenAboutDialog();

// Forgets the slot (the tests' reset).
void TLResetAboutDialogForTests();
