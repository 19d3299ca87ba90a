// List<T>: an ordered, doubly linked list.
//
// Elements keep the order in which they were added; iterators walk both ways
// and stay valid until their element is erased. The destructor (virtual) and
// clear() destroy every element.
//
// Host additions, which the platform's List lacks, are marked as such and
// hidden when RIVO_PLATFORM_API_ONLY is defined.
#pragma once

#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>

namespace android {
// The stand-in's own symbols: see <rivo_standin/config.h>.
inline namespace rivo_standin {

template <typename T>
class List {
    // Links without a value, so the sentinel needs no T and T needs no default constructor.
    struct NodeBase {
        NodeBase* prev;
        NodeBase* next;
    };
    struct Node : NodeBase {
        template <typename... Args>
        explicit Node(Args&&... args) : value(std::forward<Args>(args)...) {}
        T value;
    };

    template <typename Ref, typename Ptr>
    class Iter {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = Ptr;
        using reference = Ref;

        Iter() : mNode(nullptr) {}
        explicit Iter(NodeBase* node) : mNode(node) {}
#ifndef RIVO_PLATFORM_API_ONLY
        // Host addition: iterator converts to const_iterator, not the other
        // way.
        template <typename R, typename P,
                  typename = std::enable_if_t<std::is_convertible<P, Ptr>::value>>
        Iter(const Iter<R, P>& other) : mNode(other.node()) {}  // NOLINT
#endif

        // The cast holds only for a real element: end() points at the sentinel, which has no
        // value, and must not be dereferenced.
        Ref operator*() const { return static_cast<Node*>(mNode)->value; }
        Ptr operator->() const { return &static_cast<Node*>(mNode)->value; }
        Iter& operator++() {
            mNode = mNode->next;
            return *this;
        }
        Iter operator++(int) {
            Iter old = *this;
            mNode = mNode->next;
            return old;
        }
        // Stepping back from end() reaches the last element, since the sentinel's prev is the
        // tail.
        Iter& operator--() {
            mNode = mNode->prev;
            return *this;
        }
        Iter operator--(int) {
            Iter old = *this;
            mNode = mNode->prev;
            return old;
        }
        template <typename R, typename P>
        bool operator==(const Iter<R, P>& o) const {
            return mNode == o.node();
        }
        template <typename R, typename P>
        bool operator!=(const Iter<R, P>& o) const {
            return mNode != o.node();
        }
        NodeBase* node() const { return mNode; }

    private:
        NodeBase* mNode;
    };

public:
    using value_type = T;
    using iterator = Iter<T&, T*>;
    using const_iterator = Iter<const T&, const T*>;

    List() { init(); }
    // The ring must exist before append(), because push_back() reads the sentinel's links.
    List(const List& other) {
        init();
        append(other);
    }
    List& operator=(const List& other) {
        // Without this test, self-assignment would clear the source before copying it.
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    virtual ~List() { clear(); }

    iterator begin() { return iterator(mSentinel.next); }
    iterator end() { return iterator(&mSentinel); }
    const_iterator begin() const { return const_iterator(mSentinel.next); }
    const_iterator end() const { return const_iterator(const_cast<NodeBase*>(&mSentinel)); }

    bool empty() const { return mSize == 0; }
#ifndef RIVO_PLATFORM_API_ONLY
    // Host addition: empty().
    bool isEmpty() const { return mSize == 0; }
#endif
    size_t size() const { return mSize; }

    void push_back(const T& v) { insert(end(), v); }
    void push_back(T&& v) { insert(end(), std::move(v)); }
    void push_front(const T& v) { insert(begin(), v); }
    void push_front(T&& v) { insert(begin(), std::move(v)); }

    // Inserts before `pos`; before end() appends. Returns the new element.
    iterator insert(iterator pos, const T& v) { return place(pos, v); }
    iterator insert(iterator pos, T&& v) { return place(pos, std::move(v)); }
#ifndef RIVO_PLATFORM_API_ONLY
    // Host additions: insert() and push_back() of an element made from
    // `args` in place.
    template <typename... Args>
    iterator emplace(iterator pos, Args&&... args) {
        return place(pos, std::forward<Args>(args)...);
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        return *place(end(), std::forward<Args>(args)...);
    }
#endif

    // Removes and destroys the elements from `first` up to `last`; returns
    // `last`.
    iterator erase(iterator first, iterator last) {
        while (first != last) first = erase(first);
        return last;
    }
    // Removes and destroys the element at `pos`; returns the next position.
    iterator erase(iterator pos) {
        NodeBase* node = pos.node();
        NodeBase* next = node->next;
        node->prev->next = next;
        next->prev = node->prev;
        --mSize;
        delete static_cast<Node*>(node);
        return iterator(next);
    }

    void clear() {
        NodeBase* node = mSentinel.next;
        while (node != &mSentinel) {
            // Read before the delete, which frees the link.
            NodeBase* next = node->next;
            delete static_cast<Node*>(node);
            node = next;
        }
        init();
    }

private:
    // Makes an element from `args` before `pos`; returns it.
    template <typename... Args>
    iterator place(iterator pos, Args&&... args) {
        Node* node = new Node(std::forward<Args>(args)...);
        NodeBase* next = pos.node();
        node->next = next;
        node->prev = next->prev;
        next->prev->next = node;
        next->prev = node;
        ++mSize;
        return iterator(node);
    }
    void init() {
        mSentinel.prev = &mSentinel;
        mSentinel.next = &mSentinel;
        mSize = 0;
    }
    void append(const List& other) {
        for (const_iterator it = other.begin(); it != other.end(); ++it) push_back(*it);
    }

    NodeBase mSentinel;
    size_t mSize;
};

}  // namespace rivo_standin
}  // namespace android
