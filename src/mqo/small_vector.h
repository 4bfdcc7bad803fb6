// A vector that keeps up to N elements inside itself and moves to the heap beyond that. Faces hold
// a few indices and texture coordinates each; keeping them inline saves a heap block per list and
// most of the memory of a large document. Only for trivially copyable element types.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace mqo {

// Elements live either in inline_ or in one malloc block, and cap_ alone tells which: it equals N
// while they are inline and is larger on the heap. clear, erase and a shrinking resize keep the
// block. Growth moves the elements to a new address, and so does moving a vector whose elements
// are inline, so pointers and iterators do not survive either. at() checks its index; operator[],
// front, back and pop_back do not, and the last three need a non-empty vector.
template <class T, uint32_t N> class SmallVector {
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved with memcpy");
    static_assert(N >= 1, "at least one inline element");

  public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;
    using reference = T&;
    using const_reference = const T&;

    SmallVector() = default;
    SmallVector(std::initializer_list<T> init) { assign(init.begin(), init.end()); }
    // The second template parameter removes this constructor for types that are no iterators.
    // Without it, SmallVector<int, 4>(3, 7) would match here with It = int instead of reaching the
    // count-and-value constructor.
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    SmallVector(It first, It last) {
        assign(first, last);
    }
    explicit SmallVector(size_t n, const T& value = T{}) { resize(n, value); }
    SmallVector(const SmallVector& other) { assign(other.begin(), other.end()); }
    SmallVector(SmallVector&& other) noexcept { take(other); }
    ~SmallVector() { release(); }

    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            // The old block must go before take overwrites heap_, or it would leak. The self-check
            // matters for the same reason: release would free the very block about to be taken.
            release();
            take(other);
        }
        return *this;
    }
    SmallVector& operator=(std::initializer_list<T> init) {
        assign(init.begin(), init.end());
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    size_t capacity() const { return cap_; }

    T* data() { return onHeap() ? heap_ : inlineData(); }
    const T* data() const { return onHeap() ? heap_ : inlineData(); }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }
    std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
    std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(end()); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(begin()); }

    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    T& at(size_t i) {
        if (i >= size_) throw std::out_of_range("SmallVector::at");
        return data()[i];
    }
    const T& at(size_t i) const {
        if (i >= size_) throw std::out_of_range("SmallVector::at");
        return data()[i];
    }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size_ - 1]; }
    const T& back() const { return data()[size_ - 1]; }

    void reserve(size_t n) {
        if (n > cap_) grow(n);
    }
    void clear() { size_ = 0; }
    void push_back(const T& value) {
        if (size_ == cap_) {
            // grow frees the old block, so a reference into it would dangle by the time the
            // element is constructed.
            T copy = value; // value may live in this vector
            grow(nextCapacity(size_ + 1));
            std::construct_at(data() + size_, copy);
        } else {
            std::construct_at(data() + size_, value);
        }
        ++size_;
    }
    template <class... Args> T& emplace_back(Args&&... args) {
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    void pop_back() { --size_; }
    void resize(size_t n) { resize(n, T{}); }
    // Growing past the capacity at least doubles it: from 4, resize(5) gives 8 while resize(20)
    // gives 20. size_ is set last because grow uses the old size to know how many elements to
    // carry over.
    void resize(size_t n, const T& value) {
        if (n > cap_) {
            T copy = value;
            grow(std::max(n, nextCapacity(n)));
            std::uninitialized_fill(data() + size_, data() + n, copy);
        } else if (n > size_) {
            std::uninitialized_fill(data() + size_, data() + n, value);
        }
        size_ = checkedSize(n);
    }
    // The range is walked twice, once to count and once to copy, so single-pass input iterators do
    // not work here. Setting size_ to 0 first spares grow from copying elements that are about to
    // be replaced.
    template <class It> void assign(It first, It last) {
        size_t n = static_cast<size_t>(std::distance(first, last));
        size_ = 0;
        reserve(n);
        std::uninitialized_copy(first, last, data());
        size_ = checkedSize(n);
    }
    void assign(size_t n, const T& value) {
        clear();
        resize(n, value);
    }
    T* insert(const T* pos, const T& value) { return insert(pos, &value, &value + 1); }
    T* insert(const T* pos, std::initializer_list<T> list) { return insert(pos, list.begin(), list.end()); }
    template <class It, class = typename std::iterator_traits<It>::iterator_category>
    T* insert(const T* pos, It first, It last) {
        // pos is turned into an index before anything can grow, because growth frees the block it
        // points into.
        size_t at = static_cast<size_t>(pos - data());
        size_t n = static_cast<size_t>(std::distance(first, last));
        if (n == 0) return data() + at;
        SmallVector tmp(first, last); // the range may point into this vector
        reserve(std::max(size_ + n, nextCapacity(size_ + n)));
        T* d = data();
        // Opens a gap of n elements; source and target may overlap, hence memmove. Inserting x at
        // index 1 of {a, b, c} moves b and c to indices 2 and 3, then x is copied to index 1.
        std::memmove(static_cast<void*>(d + at + n), d + at, (size_ - at) * sizeof(T));
        std::memcpy(static_cast<void*>(d + at), tmp.data(), n * sizeof(T));
        size_ = checkedSize(size_ + n);
        return d + at;
    }
    // Closes the gap by moving the tail down. Erasing indices 1 to 2 of {1, 2, 3, 4, 5} has a = 1
    // and b = 3, moves 4 and 5 to index 1 and leaves size 3. The result points at the element that
    // followed the erased ones, or at end().
    T* erase(const T* first, const T* last) {
        T* d = data();
        size_t a = static_cast<size_t>(first - d), b = static_cast<size_t>(last - d);
        std::memmove(static_cast<void*>(d + a), d + b, (size_ - b) * sizeof(T));
        size_ -= static_cast<uint32_t>(b - a);
        return d + a;
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }
    // Three moves: heap blocks only change owner, but inline elements are copied, so pointers to
    // those do not follow them to the other vector.
    void swap(SmallVector& other) noexcept {
        SmallVector tmp(std::move(other));
        other = std::move(*this);
        *this = std::move(tmp);
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    template <class Range> friend bool operator==(const SmallVector& a, const Range& b) {
        return a.size() == std::size(b) && std::equal(a.begin(), a.end(), std::begin(b));
    }

  private:
    bool onHeap() const { return cap_ > N; }
    T* inlineData() { return std::launder(reinterpret_cast<T*>(inline_)); }
    const T* inlineData() const { return std::launder(reinterpret_cast<const T*>(inline_)); }

    // Sizes and capacities are kept in 32 bits; a larger count throws instead of being cut off.
    static uint32_t checkedSize(size_t n) {
        if (n > UINT32_MAX) throw std::length_error("SmallVector too long");
        return static_cast<uint32_t>(n);
    }
    // cap_ is widened before doubling so that the product cannot wrap in 32 bits.
    size_t nextCapacity(size_t needed) const { return std::max<size_t>(needed, size_t(cap_) * 2); }

    // n must be greater than N, since a capacity of N would mark the new block as inline storage.
    // The elements are copied before release frees the old block, and heap_ is set only afterwards
    // because it shares its bytes with inline_. When malloc fails the vector is unchanged.
    void grow(size_t n) {
        uint32_t newCap = checkedSize(n);
        T* p = static_cast<T*>(std::malloc(size_t(newCap) * sizeof(T)));
        if (!p) throw std::bad_alloc();
        if (size_) std::memcpy(static_cast<void*>(p), data(), size_ * sizeof(T));
        release();
        heap_ = p;
        cap_ = newCap;
    }
    // Goes back to inline storage but leaves size_ as it was, so a caller that keeps using the
    // vector must set the storage and size_ again, as grow and take do.
    void release() {
        if (onHeap()) std::free(heap_);
        cap_ = N;
    }
    // Overwrites the storage without freeing it, so this vector must not own a block when it is
    // called. Inline contents are copied as a whole buffer, whatever the size. The source ends up
    // empty and inline, so its destructor does not free the block handed over.
    void take(SmallVector& other) {
        size_ = other.size_;
        cap_ = other.cap_;
        if (other.onHeap())
            heap_ = other.heap_;
        else
            std::memcpy(inline_, other.inline_, sizeof(inline_));
        other.cap_ = N;
        other.size_ = 0;
    }

    // The pointer shares its space with the inline elements, so only the member that onHeap()
    // selects may be read.
    union {
        alignas(T) unsigned char inline_[N * sizeof(T)];
        T* heap_;
    };
    uint32_t size_ = 0;
    uint32_t cap_ = N;
};

} // namespace mqo
