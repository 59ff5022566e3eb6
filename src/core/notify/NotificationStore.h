// The notifications kept for a window: at most a given number, the oldest
// dropped (and counted) when a new one would exceed it. Not thread-safe: one
// thread owns it (the UI thread, fed from NotificationReceiver::take).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "notify/Notification.h"

namespace orv::notify {

class NotificationStore {
public:
    static constexpr std::size_t kDefaultCapacity = 100000;

    explicit NotificationStore(std::size_t capacity = kDefaultCapacity);

    // Appends a batch, oldest first. When the store is full, the oldest kept
    // notifications go first, and so does the batch's own head when the batch
    // alone is larger than the store.
    void append(std::vector<Notification>&& batch);
    void append(Notification notification);

    // The notifications kept, oldest first (index 0).
    std::size_t size() const { return m_kept.size(); }
    bool empty() const { return m_kept.empty(); }
    const Notification& at(std::size_t index) const { return m_kept.at(index); }
    const std::deque<Notification>& all() const { return m_kept; }

    // How many were dropped to make room, since it was made or cleared.
    std::uint64_t dropped() const { return m_dropped; }

    std::size_t capacity() const { return m_capacity; }
    // A smaller capacity drops the oldest at once (counted). At least 1.
    void setCapacity(std::size_t capacity);

    // Forgets every notification and the count of those dropped.
    void clear();

private:
    void trim();

    std::size_t m_capacity;
    std::deque<Notification> m_kept;
    std::uint64_t m_dropped = 0;
};

}  // namespace orv::notify
