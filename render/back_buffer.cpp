/*
 * Clear only records a colour, and the first shape drawn after it settles the clear together with
 * that shape as the frame's backdrop. When the same clear and shape repeat, only the boxes drawn
 * over since are copied back from a saved copy; otherwise the canvas is refilled whole. Settled
 * carries out a clear that no shape followed. Each changed box goes to a list that TakeChanges
 * hands out and resets.
 */
#include "render/back_buffer.h"

BackBuffer::BackBuffer(int width, int height, PixelLayout layout)
    : canvas_(width, height, layout, Canvas::Unfilled{}) {}

void BackBuffer::Changed(const PixelBox& box) {
    constexpr size_t kMostAreas = 64;  // past that, sending everything is as cheap
    if (changedAll_) return;
    // The 65th box since the last take is not stored: the list is dropped and the whole buffer
    // counts as changed until TakeChanges runs.
    if (changedSinceTaken_.size() == kMostAreas) {
        changedAll_ = true;
        changedSinceTaken_.clear();
        return;
    }
    changedSinceTaken_.push_back(box);
}

bool BackBuffer::TakeChanges(std::vector<PixelBox>& areas) {
    const bool all = changedAll_;
    // Swapping hands the boxes over without copying them, and keeps the caller's old storage, once
    // cleared, for the next list.
    areas.swap(changedSinceTaken_);
    changedSinceTaken_.clear();
    changedAll_ = false;
    if (all) areas.clear();
    return all;
}

void BackBuffer::ClearNow(Pixel colour) {
    canvas_.Fill(colour);
    changedAll_ = true;
    changedSinceTaken_.clear();
}

void BackBuffer::Clear(Pixel colour) {
    clearWaits_ = true;
    clearColour_ = colour;
}

const Canvas& BackBuffer::Settled() {
    if (clearWaits_) {
        clearWaits_ = false;
        ClearNow(clearColour_);
        // A clear with no shape after it lays no backdrop, so the next matching backdrop must be
        // repainted in full.
        onBackdrop_ = false;
        drawnOverBackdrop_.clear();
    }
    return canvas_;
}

void BackBuffer::FillRect(float left, float top, float width, float height, Pixel colour) {
    Draw({false, left, top, width, height, colour});
}

void BackBuffer::FillOval(float left, float top, float width, float height, Pixel colour) {
    Draw({true, left, top, width, height, colour});
}

std::optional<PixelBox> BackBuffer::Fill(const Shape& s) {
    return s.oval ? canvas_.FillOval(s.left, s.top, s.width, s.height, s.colour)
                  : canvas_.FillRect(s.left, s.top, s.width, s.height, s.colour);
}

void BackBuffer::Draw(const Shape& shape) {
    if (!clearWaits_) {  // an ordinary shape
        const std::optional<PixelBox> drawn = Fill(shape);
        if (!drawn) return;
        Changed(*drawn);
        if (onBackdrop_) {
            constexpr size_t kMostAreas = 4096;  // past that, a full clear is cheaper
            drawnOverBackdrop_.push_back(*drawn);
            if (drawnOverBackdrop_.size() > kMostAreas) {
                onBackdrop_ = false;
                drawnOverBackdrop_.clear();
            }
        }
        return;
    }

    // The shape that completes a backdrop.
    clearWaits_ = false;
    const bool again = backdropLaid_ && backdropClear_ == clearColour_ && backdropShape_ == shape;
    // For example, frame 1 lays the backdrop fresh, frame 2 matches it and copies it aside, and
    // from frame 3 on only the drawn-over boxes are restored.
    if (again && onBackdrop_ && backdropKept_) {
        for (const PixelBox& b : drawnOverBackdrop_) {
            Changed(b);
            canvas_.CopyBox(*backdrop_, b);
        }
        drawnOverBackdrop_.clear();
        return;
    }
    ClearNow(clearColour_);
    // ClearNow has already marked the whole buffer changed, so the shape's box needs no Changed
    // call.
    Fill(shape);
    backdropLaid_ = true;
    backdropClear_ = clearColour_;
    backdropShape_ = shape;
    // Kept from its second time running on: a first frame, or a backdrop laid once, is not
    // copied aside.
    backdropKept_ = again;
    if (again) {
        if (!backdrop_) backdrop_.emplace(width(), height(), layout(), Canvas::Unfilled{});
        backdrop_->CopyBox(canvas_, {0, 0, width() - 1, height() - 1});
    }
    onBackdrop_ = true;
    drawnOverBackdrop_.clear();
}
