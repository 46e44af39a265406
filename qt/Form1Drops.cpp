/*
 * Points the window's drop callbacks at the form by reference, so the form must outlive any drop.
 */
#include "qt/Form1Drops.h"

namespace qtface {

void ConnectDrops(TFormWindow& window, TForm1& form) {
  window.OnDataFileDropped = [&form](const std::string& path) { form.LoadDataFile(path); };
  window.OnPictureDropped = [&form](const std::string& path) { form.OpenPicture(path); };
}

}  // namespace qtface
