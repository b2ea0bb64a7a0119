// Death recipients and their links to remote binders.
#include <algorithm>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "binder_internal.h"

using binder_detail::death_link;
using binder_detail::death_recipient_state;

struct AIBinder_DeathRecipient {
    std::shared_ptr<death_recipient_state> state;
};

namespace {

// The recipient whose callback runs on this thread, so that deleting it from there does not
// wait for itself.
thread_local const death_recipient_state* running_here = nullptr;

// Takes the entry of one link off the recipient's list. True when it was there: the caller
// then owns the link's callbacks and has counted itself as running (unless the recipient is
// being deleted, which cannot happen while the entry is listed).
bool take_entry(death_recipient_state& state, AIBinder* binder, void* cookie) {
    std::lock_guard<std::mutex> lock(state.mutex);
    auto it = std::find(state.links.begin(), state.links.end(), std::make_pair(binder, cookie));
    if (it == state.links.end()) return false;
    state.links.erase(it);
    ++state.running;
    return true;
}

// Runs the callbacks of a link whose entry the caller took, then lets go of its binder.
void finish_link(const death_link& link, AIBinder* binder, bool died) {
    death_recipient_state& state = *link.recipient;
    const death_recipient_state* outer = std::exchange(running_here, &state);
    if (died) state.on_died(link.cookie);
    if (auto on_unlinked = state.on_unlinked.load()) on_unlinked(link.cookie);
    running_here = outer;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        --state.running;
    }
    state.idle.notify_all();
    binder_detail::release_weak(binder);
}

// Ends every link of a binder, telling of its death when `died`.
void end_links(AIBinder* binder, bool died) {
    std::vector<death_link> links;
    {
        std::lock_guard<std::mutex> lock(binder->death_mutex);
        if (died) binder->died = true;
        links.swap(binder->death_links);
    }
    for (const death_link& link : links)
        if (take_entry(*link.recipient, binder, link.cookie)) finish_link(link, binder, died);
}

}  // namespace

namespace binder_detail {

void binder_died(AIBinder* binder) { end_links(binder, true); }

void end_death_links(AIBinder* binder) { end_links(binder, false); }

}  // namespace binder_detail

extern "C" {

AIBinder_DeathRecipient* AIBinder_DeathRecipient_new(
    AIBinder_DeathRecipient_onBinderDied onBinderDied) {
    if (onBinderDied == nullptr) return nullptr;
    auto* recipient = new AIBinder_DeathRecipient{std::make_shared<death_recipient_state>()};
    recipient->state->on_died = onBinderDied;
    return recipient;
}

void AIBinder_DeathRecipient_setOnUnlinked(AIBinder_DeathRecipient* recipient,
                                           AIBinder_DeathRecipient_onBinderUnlinked onUnlinked) {
    if (recipient != nullptr) recipient->state->on_unlinked = onUnlinked;
}

void AIBinder_DeathRecipient_delete(AIBinder_DeathRecipient* recipient) {
    if (recipient == nullptr) return;
    death_recipient_state& state = *recipient->state;
    std::vector<std::pair<AIBinder*, void*>> links;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.deleted = true;
        links.swap(state.links);
        // Counted while their unlinked callbacks run here.
        state.running += int(links.size());
    }
    for (const auto& entry : links) {
        AIBinder* binder = entry.first;
        void* cookie = entry.second;
        {
            std::lock_guard<std::mutex> lock(binder->death_mutex);
            auto& list = binder->death_links;
            auto it = std::find_if(list.begin(), list.end(), [&](const death_link& link) {
                return link.recipient == recipient->state && link.cookie == cookie;
            });
            if (it != list.end()) list.erase(it);
        }
        finish_link({recipient->state, cookie}, binder, false);
    }
    // Callbacks of links that the binders took before: wait for them, unless this is one.
    std::unique_lock<std::mutex> lock(state.mutex);
    const int own = running_here == &state ? 1 : 0;
    state.idle.wait(lock, [&] { return state.running <= own; });
    lock.unlock();
    delete recipient;
}

binder_status_t AIBinder_linkToDeath(AIBinder* binder, AIBinder_DeathRecipient* recipient,
                                     void* cookie) {
    if (binder == nullptr || recipient == nullptr) return STATUS_UNEXPECTED_NULL;
    if (binder->remote == nullptr) return STATUS_INVALID_OPERATION;
    std::lock_guard<std::mutex> lock(binder->death_mutex);
    // A death already told, or one the transport has seen and is about to tell.
    if (binder->died || !binder->remote->alive()) return STATUS_DEAD_OBJECT;
    {
        std::lock_guard<std::mutex> state_lock(recipient->state->mutex);
        recipient->state->links.emplace_back(binder, cookie);
    }
    binder_detail::acquire_weak(binder);
    binder->death_links.push_back({recipient->state, cookie});
    return STATUS_OK;
}

binder_status_t AIBinder_unlinkToDeath(AIBinder* binder, AIBinder_DeathRecipient* recipient,
                                       void* cookie) {
    if (binder == nullptr || recipient == nullptr) return STATUS_UNEXPECTED_NULL;
    death_link link{recipient->state, cookie};
    {
        std::lock_guard<std::mutex> lock(binder->death_mutex);
        auto& list = binder->death_links;
        auto it = std::find_if(list.begin(), list.end(), [&](const death_link& each) {
            return each.recipient == link.recipient && each.cookie == cookie;
        });
        if (it == list.end()) return STATUS_NAME_NOT_FOUND;
        list.erase(it);
    }
    if (take_entry(*link.recipient, binder, cookie)) finish_link(link, binder, false);
    return STATUS_OK;
}

}  // extern "C"
