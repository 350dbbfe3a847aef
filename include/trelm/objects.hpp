// Typed lists of records for C++ programs, with the language's semantics: every
// object of a type lives in its type's list in creation order until deleted,
// a deleted object reads as null wherever it is still referenced, and objects
// convert to integer handles and to text. Records are laid out as compiled code
// lays them out, one 8-byte slot per field, so the runtime can release their
// strings and references and show them as text:
//
//     struct Marble {
//         trelm::Int player;
//         trelm::Float x, z;
//         trelm::Str name;
//         trelm::Ref<Marble> lastHit;
//         trelm::Vec<std::int32_t, 4> scores;
//     };
//     trelm::Type<Marble> marbles{&Marble::player, &Marble::x, &Marble::z, &Marble::name,
//                                 &Marble::lastHit, &Marble::scores};
//
//     Marble* m = marbles.create();
//     m->name = "blue";
//     for (Marble& each : marbles) ...
//     marbles.remove(m);
//
// Objects exist only inside a run (their pools belong to the language support).
// A Type must outlive its objects: declare types at namespace scope, as the
// language declares them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace trelm {

namespace detail {
// The runtime side of the typed lists; `object` is a record's address.
void* makeProgramType(const std::int32_t* kinds, const std::int32_t* elementKinds, const std::int32_t* counts,
                      std::size_t fieldCount);
void freeProgramType(void* type);
void* objectNew(void* type);
void objectDelete(void* object);
void objectDeleteEach(void* type);
void* objectFirst(void* type);
void* objectLast(void* type);
void* objectAfter(void* object);
void* objectBefore(void* object);
void objectInsertBefore(void* object, void* target);
void objectInsertAfter(void* object, void* target);
std::int32_t objectHandle(void* object);
void* objectFromHandle(std::int32_t handle, void* type);
std::string objectText(void* object);
// Counted each-loop over a type, as the language's For Each: the loop slot
// holds a reference, so the current object may be deleted inside the loop.
void* eachFirst(void** slot, void* type);
void* eachNext(void** slot);
void eachEnd(void** slot);
// Slots holding a reference to an object: reading gives the record or null
// (a deleted object reads as null), storing counts references.
void* referenceRead(void* const* slot);
void referenceStore(void** slot, void* object);
// String slots.
std::string_view stringRead(void* const* slot);
void stringStore(void** slot, std::string_view text);
[[noreturn]] void nullObject();
[[noreturn]] void vectorIndexOutOfBounds();
}  // namespace detail

// Field kinds as the runtime numbers them.
enum class FieldKind : std::int32_t { Int = 1, Float = 2, String = 3, Object = 5, Vector = 6 };

// An int field.
struct Int {
    std::int32_t value;
    std::int32_t reserved;
    operator std::int32_t() const { return value; }
    Int& operator=(std::int32_t v) {
        value = v;
        return *this;
    }
    Int& operator+=(std::int32_t v) { return *this = value + v; }
    Int& operator-=(std::int32_t v) { return *this = value - v; }
    Int& operator++() { return *this = value + 1; }
    Int& operator--() { return *this = value - 1; }
};

// A float field.
struct Float {
    float value;
    std::int32_t reserved;
    operator float() const { return value; }
    Float& operator=(float v) {
        value = v;
        return *this;
    }
    Float& operator+=(float v) { return *this = value + v; }
    Float& operator-=(float v) { return *this = value - v; }
    Float& operator*=(float v) { return *this = value * v; }
};

// A string field (or vector element): empty until assigned.
struct Str {
    void* string;
    std::string_view view() const { return detail::stringRead(&string); }
    std::string str() const { return std::string(view()); }
    operator std::string() const { return str(); }
    Str& operator=(std::string_view text) {
        detail::stringStore(&string, text);
        return *this;
    }
    Str& operator=(const char* text) { return *this = std::string_view(text ? text : ""); }
    Str& operator=(const std::string& text) { return *this = std::string_view(text); }
    bool operator==(std::string_view text) const { return view() == text; }
};

// A field (or vector element) holding an object of type T, or null.
template <typename T>
struct Ref {
    void* object;
    T* get() const { return static_cast<T*>(detail::referenceRead(&object)); }
    operator T*() const { return get(); }
    T* operator->() const {
        T* o = get();
        if (!o) detail::nullObject();
        return o;
    }
    Ref& operator=(T* o) {
        detail::referenceStore(&object, o);
        return *this;
    }
    Ref& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }
};

// A fixed-size vector field of N elements: std::int32_t, float, Str or Ref<U>.
template <typename E, std::int32_t N>
struct Vec {
    E* elements;
    static constexpr std::int32_t size() { return N; }
    E& operator[](std::int32_t i) const {
        if (i < 0 || i >= N) detail::vectorIndexOutOfBounds();
        return elements[i];
    }
};

namespace detail {

template <typename F>
struct FieldTraits;
template <>
struct FieldTraits<Int> {
    static constexpr FieldKind kind = FieldKind::Int;
};
template <>
struct FieldTraits<Float> {
    static constexpr FieldKind kind = FieldKind::Float;
};
template <>
struct FieldTraits<Str> {
    static constexpr FieldKind kind = FieldKind::String;
};
template <typename T>
struct FieldTraits<Ref<T>> {
    static constexpr FieldKind kind = FieldKind::Object;
};

template <typename E>
constexpr FieldKind elementKind() {
    if constexpr (std::is_same_v<E, std::int32_t>) return FieldKind::Int;
    else if constexpr (std::is_same_v<E, float>) return FieldKind::Float;
    else return FieldTraits<E>::kind;
}

template <typename E, std::int32_t N>
struct FieldTraits<Vec<E, N>> {
    static constexpr FieldKind kind = FieldKind::Vector;
    static constexpr FieldKind element = elementKind<E>();
    static constexpr std::int32_t count = N;
};

template <typename F>
constexpr std::int32_t elementKindOf() {
    if constexpr (FieldTraits<F>::kind == FieldKind::Vector) return static_cast<std::int32_t>(FieldTraits<F>::element);
    else return 0;
}

template <typename F>
constexpr std::int32_t countOf() {
    if constexpr (FieldTraits<F>::kind == FieldKind::Vector) return FieldTraits<F>::count;
    else return 0;
}

}  // namespace detail

template <typename T>
class Type {
public:
    // The record's fields, every one of them, in declaration order.
    template <typename... F>
    explicit Type(F T::*... fields) {
        static_assert(std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T>,
                      "records hold only field types");
        static_assert(sizeof(T) == 8 * sizeof...(F), "every field of the record is listed, each one slot");
        const std::int32_t kinds[] = {static_cast<std::int32_t>(detail::FieldTraits<F>::kind)..., 0};
        const std::int32_t elements[] = {detail::elementKindOf<F>()..., 0};
        const std::int32_t counts[] = {detail::countOf<F>()..., 0};
        checkOrder(fields...);
        type_ = detail::makeProgramType(kinds, elements, counts, sizeof...(F));
    }
    ~Type() { detail::freeProgramType(type_); }
    Type(const Type&) = delete;
    Type& operator=(const Type&) = delete;

    T* create() { return static_cast<T*>(detail::objectNew(type_)); }
    // Null and deleted objects are ignored.
    static void remove(T* object) { detail::objectDelete(object); }
    void clear() { detail::objectDeleteEach(type_); }

    T* first() const { return static_cast<T*>(detail::objectFirst(type_)); }
    T* last() const { return static_cast<T*>(detail::objectLast(type_)); }
    static T* after(T* object) { return static_cast<T*>(detail::objectAfter(object)); }
    static T* before(T* object) { return static_cast<T*>(detail::objectBefore(object)); }
    static void insertBefore(T* object, T* target) { detail::objectInsertBefore(object, target); }
    static void insertAfter(T* object, T* target) { detail::objectInsertAfter(object, target); }

    // 0 for null; the same handle every time for one object; never reused in a run.
    static std::int32_t handle(T* object) { return detail::objectHandle(object); }
    // Null unless the handle names a live object of this type.
    T* fromHandle(std::int32_t handle) const { return static_cast<T*>(detail::objectFromHandle(handle, type_)); }
    static std::string text(T* object) { return detail::objectText(object); }

    class iterator {
    public:
        iterator() = default;
        iterator(void* type) { current_ = detail::eachFirst(&slot_, type); }
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        ~iterator() { detail::eachEnd(&slot_); }
        T& operator*() const { return *static_cast<T*>(current_); }
        T* operator->() const { return static_cast<T*>(current_); }
        iterator& operator++() {
            current_ = detail::eachNext(&slot_);
            return *this;
        }
        bool operator!=(std::nullptr_t) const { return current_ != nullptr; }

    private:
        void* slot_ = nullptr;
        void* current_ = nullptr;
    };
    iterator begin() const { return iterator(type_); }
    std::nullptr_t end() const { return nullptr; }

private:
    template <typename... F>
    static void checkOrder(F T::*... fields) {
        alignas(T) static unsigned char storage[sizeof(T)];
        T* probe = reinterpret_cast<T*>(storage);
        std::size_t expected = 0;
        bool inOrder = true;
        ((inOrder = inOrder && reinterpret_cast<unsigned char*>(&(probe->*fields)) - storage ==
                                   static_cast<std::ptrdiff_t>(expected),
          expected += 8),
         ...);
        if (!inOrder) badFieldOrder();
    }
    [[noreturn]] static void badFieldOrder();

    void* type_;
};

namespace detail {
[[noreturn]] void badFieldOrder();
}

template <typename T>
void Type<T>::badFieldOrder() {
    detail::badFieldOrder();
}

}  // namespace trelm
