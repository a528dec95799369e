/*
 * Stores elements in a ring of separately allocated nodes closed by the header m_node, which also
 * serves as the end position. Insertion runs MakeNode() and then LinkBefore(), so a node joins the
 * ring only once its element exists; erase() runs Unlink() and then FreeNode(). The links and
 * m_size belong to SacListBase, while memory and element lifetime go through the policy I. Because
 * the header closes the ring, inserting at either end or into an empty list needs no special case.
 */
#pragma once

#include "core/Types.h"
#include "core/container/ContainerInterface.h"
#include "core/container/SacListBase.h"
#include "core/container/TagMarker.h"

#include <new>

namespace QAN
{

// Doubly linked list; every node is its own heap block (category mId_Unknown),
// so positions stay valid until their own element is erased. front/back of an
// empty list are the caller's responsibility.
template <typename T, typename I = ContainerInterface, typename Tag = TagMarker<false>>
class list : public I, public SacListBase
{
public:
    using value_type = T;

    struct ListNode : ListNodeBase
    {
        // Constructed from the inserted value only, never default-constructed.
        union
        {
            T m_element;
        };

        ListNode() : ListNodeBase{nullptr, nullptr} {}
        // A union member with a non-trivial destructor deletes the implicit one, so this empty
        // body is needed. It does not end m_element; FreeNode() does that first.
        ~ListNode() {}
        ListNode(const ListNode&) = delete;
        ListNode& operator=(const ListNode&) = delete;
    };

    // Stepping back from end() reaches the last element, and stepping forward from the last
    // reaches end(). A default-constructed iterator holds null and must not be stepped or
    // dereferenced; end() must not be dereferenced, because the header carries no element.
    class iterator
    {
    public:
        iterator() = default;
        explicit iterator(ListNodeBase* node) : m_node(node) {}
        T& operator*() const { return static_cast<ListNode*>(m_node)->m_element; }
        T* operator->() const { return &static_cast<ListNode*>(m_node)->m_element; }
        iterator& operator++()
        {
            m_node = m_node->m_next;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            m_node = m_node->m_next;
            return old;
        }
        iterator& operator--()
        {
            m_node = m_node->m_prev;
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            m_node = m_node->m_prev;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.m_node == b.m_node; }

        ListNodeBase* m_node = nullptr;
    };

    class const_iterator
    {
    public:
        const_iterator() = default;
        explicit const_iterator(const ListNodeBase* node) : m_node(node) {}
        // This one-way conversion also lets an iterator be compared with a const_iterator.
        const_iterator(const iterator& it) : m_node(it.m_node) {}
        const T& operator*() const { return static_cast<const ListNode*>(m_node)->m_element; }
        const T* operator->() const { return &static_cast<const ListNode*>(m_node)->m_element; }
        const_iterator& operator++()
        {
            m_node = m_node->m_next;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator old = *this;
            m_node = m_node->m_next;
            return old;
        }
        const_iterator& operator--()
        {
            m_node = m_node->m_prev;
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator old = *this;
            m_node = m_node->m_prev;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_node == b.m_node; }

        const ListNodeBase* m_node = nullptr;
    };

    list() = default;
    // The ring must already be valid and empty here, since the assignment starts with clear(),
    // which walks it.
    list(const list& other) : I(), SacListBase() { *this = other; }
    list(list&& other) noexcept : I(), SacListBase() { StealFrom(other); }
    ~list() { clear(); }

    list& operator=(const list& other)
    {
        if (this != &other)
        {
            clear();
            for (const T& v : other)
                push_back(v);
        }
        return *this;
    }
    list& operator=(list&& other) noexcept
    {
        // Without this check, moving a list onto itself would free the very nodes it is about to
        // take over.
        if (this != &other)
        {
            clear();
            StealFrom(other);
        }
        return *this;
    }

    iterator begin() { return iterator(m_node.m_next); }
    iterator end() { return iterator(&m_node); }
    const_iterator begin() const { return const_iterator(m_node.m_next); }
    const_iterator end() const { return const_iterator(&m_node); }

    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return static_cast<ListNode*>(m_node.m_prev)->m_element; }
    const T& back() const { return static_cast<const ListNode*>(m_node.m_prev)->m_element; }

    void push_back(const T& v) { insert(end(), v); }
    void push_front(const T& v) { insert(begin(), v); }
    // Inserts v before pos; answers its position.
    iterator insert(iterator pos, const T& v)
    {
        ListNode* node = MakeNode(v);
        LinkBefore(node, pos.m_node);
        return iterator(node);
    }
    // Inserts v after pos; answers its position.
    iterator insert_after(iterator pos, const T& v)
    {
        ListNode* node = MakeNode(v);
        // After the last element, m_next is the header, so the node is appended; after end() it is
        // the first node, so the node goes to the front.
        LinkBefore(node, pos.m_node->m_next);
        return iterator(node);
    }
    // Removes the element at pos; answers the next position. Erasing end()
    // does nothing.
    iterator erase(iterator pos)
    {
        if (pos.m_node == &m_node)
            return end();
        // Read before the node is freed. For the last element this is the header, so the answer
        // equals end().
        ListNodeBase* next = pos.m_node->m_next;
        Unlink(pos.m_node);
        FreeNode(static_cast<ListNode*>(pos.m_node));
        return iterator(next);
    }
    bool pop_back()
    {
        if (m_size == 0)
            return false;
        erase(iterator(m_node.m_prev));
        return true;
    }
    bool pop_front()
    {
        if (m_size == 0)
            return false;
        erase(begin());
        return true;
    }
    // Appends copies of v or pops from the back until the size is n.
    void resize(u32 n, const T& v = T())
    {
        // At most one of the two loops does any work: going from 2 to 5 appends three copies,
        // going from 5 to 2 pops three. While growing, v may refer to an element of this list,
        // since insertion moves no node.
        while (m_size < n)
            push_back(v);
        while (m_size > n)
            pop_back();
    }
    void clear()
    {
        // Nodes are freed without being unlinked, so each successor is read first and the header's
        // links dangle until Reset().
        ListNodeBase* node = m_node.m_next;
        while (node != &m_node)
        {
            ListNodeBase* next = node->m_next;
            FreeNode(static_cast<ListNode*>(node));
            node = next;
        }
        Reset();
    }

private:
    ListNode* MakeNode(const T& v)
    {
        ListNode* node = I::Alloc(1, static_cast<const ListNode*>(nullptr), MemoryId::mId_Unknown);
        ::new (static_cast<void*>(node)) ListNode();
        // ListNode() only nulls the links; the element's lifetime starts here, and the caller's
        // LinkBefore() places the node in the ring.
        I::Construct(&node->m_element, v);
        return node;
    }
    static void FreeNode(ListNode* node)
    {
        I::Destroy(&node->m_element);
        node->~ListNode();
        I::Free(node);
    }

    [[no_unique_address]] Tag m_tag;
};

} // namespace QAN
