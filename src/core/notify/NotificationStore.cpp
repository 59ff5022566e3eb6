/*
 * Keeps the newest notifications in a deque up to a capacity: new ones join at the back, and
 * trim() takes the excess from the front and counts it.
 */
#include "notify/NotificationStore.h"

#include <algorithm>
#include <iterator>

namespace orv::notify {

// A capacity of 0 becomes 1.
NotificationStore::NotificationStore(std::size_t capacity)
    : m_capacity(std::max<std::size_t>(capacity, 1)) {}

void NotificationStore::append(std::vector<Notification>&& batch) {
    auto first = batch.begin();
    if (batch.size() > m_capacity) {
        // Only the newest of the batch can stay: the rest never enters.
        const std::size_t skipped = batch.size() - m_capacity;
        // With capacity 3, two kept and a batch of five, two of the batch are skipped and both
        // kept ones go: 4 dropped, and the batch's last three stay.
        m_dropped += skipped + m_kept.size();
        m_kept.clear();
        first += static_cast<std::ptrdiff_t>(skipped);
    }
    m_kept.insert(m_kept.end(), std::make_move_iterator(first),
                  std::make_move_iterator(batch.end()));
    // The elements have been moved from, so the caller gets the vector back empty.
    batch.clear();
    trim();
}

void NotificationStore::append(Notification notification) {
    m_kept.push_back(std::move(notification));
    trim();
}

void NotificationStore::setCapacity(std::size_t capacity) {
    m_capacity = std::max<std::size_t>(capacity, 1);
    trim();
}

void NotificationStore::clear() {
    m_kept.clear();
    m_dropped = 0;
}

void NotificationStore::trim() {
    if (m_kept.size() <= m_capacity) {
        return;
    }
    const std::size_t excess = m_kept.size() - m_capacity;
    m_kept.erase(m_kept.begin(), m_kept.begin() + static_cast<std::ptrdiff_t>(excess));
    m_dropped += excess;
}

}  // namespace orv::notify
