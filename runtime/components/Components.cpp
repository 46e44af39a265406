#include "runtime/components/Components.h"

#include "pictures/Bitmap.h"

namespace rt {

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Changed();
}

void TRadioGroup::SetItemIndex(std::int32_t index) {
  if (index < -1 || index >= static_cast<std::int32_t>(Items.size())) index = -1;
  if (itemIndex_ == index) return;
  itemIndex_ = index;
  Changed();
  if (OnClick) OnClick();
}

TImage::TImage(std::string name) : TControl(TControlKind::Image, std::move(name)) {
  Picture.OnChange = [this] { Changed(); };
}

const pictures::TCanvas& TImage::Canvas() {
  if (Picture.Graphic() == nullptr)
    Picture.Assign(pictures::TBitmap::CreateFilled(ScreenWidth, ScreenHeight, 0x00FFFFFFu));
  return CanvasOf(*Picture.Graphic());
}

}  // namespace rt

#include "runtime/components/Form.h"

namespace rt {

TControl* TForm::FindComponent(const std::string& name) const {
  for (TControl* c : components_)
    if (c->Name == name) return c;
  return nullptr;
}

}  // namespace rt
