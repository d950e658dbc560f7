// Freed records of one kind kept for reuse, so that records that come and go with every request
// (timers, their tree nodes) take nothing from the process heap once enough exist. Records are
// plain structures allocated zeroed with calloc; a kept one is linked through its own `Link`
// member and comes back zeroed. At most kMost are kept; the rest are freed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <mutex>

template <class T, T* T::*Link>
class KrKeptRecords {
public:
    static constexpr uint32_t kMost = 1024;

    // A zeroed record, kept or new; null when out of memory.
    T* Take() {
        T* record = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock_);
            record = first_;
            if (record) {
                first_ = record->*Link;
                --count_;
            }
        }
        if (!record) return static_cast<T*>(std::calloc(1, sizeof(T)));
        *record = T{};
        return record;
    }

    // Keeps the record for reuse, or frees it when enough are kept.
    void Give(T* record) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (count_ < kMost) {
                record->*Link = first_;
                first_ = record;
                ++count_;
                return;
            }
        }
        std::free(record);
    }

    // Frees every kept record.
    void FreeAll() {
        std::lock_guard<std::mutex> hold(lock_);
        while (T* record = first_) {
            first_ = record->*Link;
            std::free(record);
        }
        count_ = 0;
    }

private:
    std::mutex lock_;
    T* first_ = nullptr;
    uint32_t count_ = 0;
};
