// The mouse cursor: a custom cursor from an image, or the system one.
#include <irrlicht.h>

#include "EngineImpl.h"

bool EngineImpl::ApplyCursorImage(int image) {
    if (!IsImageLive(image)) return false;
    return setSystemCursor(images_[static_cast<size_t>(image)].image, cursorHotX_, cursorHotY_);
}

void EngineImpl::SetCursorImage(int image, int hotX, int hotY) {
    if (image == cursorImage_) return;
    // Whenever the cursor image is >= 0 the cursor holds one reference to it.
    if (cursorImage_ >= 0) DropImage(cursorImage_);
    cursorHotX_ = hotX & 0xFF;
    cursorHotY_ = hotY & 0xFF;
    if (!IsImageLive(image)) {
        // A free handle is not kept: its slot may later hold another image,
        // whose reference the cursor never took.
        cursorImage_ = -1;
        setSystemCursor(nullptr, cursorHotX_, cursorHotY_);
        // The library's pointer was told to hide while a custom cursor was
        // set; it follows the show flag again.
        if (cursorControl_) cursorControl_->setVisible(cursorVisible_);
        LogMessage(L"Cursor changed to system");
        return;
    }
    cursorImage_ = image;
    if (!ApplyCursorImage(image) && cursorControl_) {
        cursorImage_ = -1;
        cursorControl_->setVisible(cursorVisible_);
        LogMessage(L"Can't set image data '%ls' to custom cursor",
                   images_[static_cast<size_t>(image)].name.c_str());
        return;
    }
    GrabImage(image);
}

bool EngineImpl::HasCustomCursor() { return cursorImage_ >= 0; }

void EngineImpl::ShowCursor(bool show) {
    if (show == cursorVisible_) return;
    cursorVisible_ = show;
    // The library's own pointer never shows over a custom cursor.
    if (cursorControl_) cursorControl_->setVisible(show && cursorImage_ < 0);
}

bool EngineImpl::IsCursorVisible() { return cursorVisible_; }
