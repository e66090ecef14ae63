#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace util {

// A set of byte strings seen through views, sized once for the number expected: one table, no
// allocation per element, so that long lists stay linear. The viewed bytes must outlive the set.
class ViewSet
{
  public:
    explicit ViewSet(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(2 * expected, 16))) {}

    // True when `view` was not in the set yet.
    bool Insert(std::string_view view)
    {
        if (view.data() == nullptr)
            view = kEmpty;
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        return Place(view);
    }

  private:
    static constexpr std::string_view kEmpty = "";

    bool Place(std::string_view view)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = std::hash<std::string_view>{}(view)&mask;; i = (i + 1) & mask) {
            if (slots_[i].data() == nullptr) {
                slots_[i] = view;
                ++count_;
                return true;
            }
            if (slots_[i] == view)
                return false;
        }
    }

    void Grow()
    {
        std::vector<std::string_view> old(2 * slots_.size());
        old.swap(slots_);
        count_ = 0;
        for (const std::string_view view : old) {
            if (view.data() != nullptr)
                Place(view);
        }
    }

    std::vector<std::string_view> slots_; // a null data pointer marks a free slot
    std::size_t count_ = 0;
};

} // namespace util
