/*
 * Keeps every live block on a circular doubly linked list headed by a sentinel, with the link
 * stored just before the caller's memory. That lets freeTracked find it by stepping back one Link,
 * and lets freeAllTracked walk whatever is left.
 */
#include "language/tracked_memory.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace trelm {

namespace {

// Each block starts with this link; the caller's memory follows it.
struct alignas(16) Link {
    Link* prev;
    Link* next;
};

Link g_head{&g_head, &g_head};
std::size_t g_count = 0;

}  // namespace

void* allocateTracked(std::size_t bytes) {
    if (bytes > SIZE_MAX - sizeof(Link)) throw std::bad_alloc();
    auto* link = static_cast<Link*>(std::calloc(1, sizeof(Link) + bytes));
    if (!link) throw std::bad_alloc();
    link->prev = g_head.prev;
    link->next = &g_head;
    g_head.prev->next = link;
    g_head.prev = link;
    ++g_count;
    // The caller's memory starts right after the 16-byte-aligned link.
    return link + 1;
}

void freeTracked(void* memory) {
    if (!memory) return;
    Link* link = static_cast<Link*>(memory) - 1;
    link->prev->next = link->next;
    link->next->prev = link->prev;
    --g_count;
    std::free(link);
}

void freeAllTracked() {
    while (g_head.next != &g_head) freeTracked(g_head.next + 1);
}

std::size_t trackedCount() { return g_count; }

}  // namespace trelm
