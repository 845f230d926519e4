/*
 * Turns a C++ type into a TypeInfo that can be read, written, copied and called without knowing
 * the type. A macro at file scope adds the type to the global registry during static
 * initialisation and runs the block after it with a TypeBuilder, which wraps each member pointer
 * in closures over an untyped object. Calls chain, and their order matters: range() alters the
 * field registered last, remote() the operation registered last.
 */
#pragma once
// Registration of component and record types:
//
//   // in L_P_Controller.cpp
//   BRAWLER_COMPONENT(L_P_Controller) {
//       t.field("TimeNyerang", &L_P_Controller::TimeNyerang);
//       t.op("v_Nyerang", &L_P_Controller::v_Nyerang);
//   }
//
// Records (plain structs with `using IsRecord = void;`) register the same way with
// BRAWLER_RECORD(Type, "Name").
#include <string>
#include <type_traits>

#include "platform/core/FieldCodec.h"
#include "platform/core/Utf8.h"

namespace brawler {

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // C is T or a base of T (shared fields declared in a base component).
    template <class M, class C>
    TypeBuilder& field(const char* name, M C::*member) {
        // For an inherited member, &T::x has the type M Base::*, so C is deduced apart from T and
        // checked here.
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        // The closures cast self straight from void* to T, so callers must pass the address of the
        // T object itself; the address of a base subobject may differ.
        f.read = [member](void* self, const Json& j, ReadContext& ctx, std::string& err) {
            return FieldCodec<M>::read(j, static_cast<T*>(self)->*member, ctx, err);
        };
        f.write = [member](const void* self, Json& out) {
            out = FieldCodec<M>::write(static_cast<const T*>(self)->*member);
        };
        f.copy = [member](void* dst, const void* src) {
            static_cast<T*>(dst)->*member = static_cast<const T*>(src)->*member;
        };
        f.remap = [member](void* self, const RefRemap& m) {
            FieldCodec<M>::remap(static_cast<T*>(self)->*member, m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Limits the field registered last to lo..hi: for values that size memory or work (counts,
    // lengths), where a huge one would stall or exhaust the game. Outside is a load error.
    TypeBuilder& range(double lo, double hi) {
        // Needs a field registered before it, since back() on an empty list is undefined.
        FieldInfo& f = info_.fields.back();
        // The old reader moves into the new closure before f.read is assigned, so limits stack:
        // after two range() calls a value must satisfy both.
        f.read = [inner = std::move(f.read), lo, hi](void* self, const Json& j, ReadContext& ctx,
                                                     std::string& err) {
            // Refused before the inner reader runs, so the member keeps its value: with range(0,
            // 64), 65 fails and 64 passes. The negated test also refuses NaN. Anything but a
            // number goes on to the inner reader.
            if (j.is_number() && !(j.get<double>() >= lo && j.get<double>() <= hi)) {
                err = "expected a value from " + formatLimit(lo) + " to " + formatLimit(hi) +
                      ", got " + j.dump();
                return false;
            }
            return inner(self, j, ctx, err);
        };
        return *this;
    }

    // An operation without an argument accepts only null. Its argType is not set here, and
    // markRemote takes an empty argType to mean no arguments.
    TypeBuilder& op(const char* name, void (T::*fn)()) {
        OpInfo o;
        o.name = name;
        o.checkArg = [](const Json& arg, std::string& err) {
            if (arg.is_null()) return true;
            err = "takes no argument";
            return false;
        };
        o.call = [fn](Component& self, const Json&) { (static_cast<T&>(self).*fn)(); };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    template <class A>
    TypeBuilder& op(const char* name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        // Arg drops const and reference, so a method taking const std::string& gets a local
        // std::string to decode into, which lives until the call returns.
        OpInfo o;
        o.name = name;
        o.argType = argTypeName<Arg>();
        o.checkArg = [](const Json& arg, std::string& err) {
            Arg a{};
            ReadContext ctx;
            return FieldCodec<Arg>::read(arg, a, ctx, err);
        };
        // The argument is decoded afresh and the codec's result is not looked at, so run checkArg
        // first; it decodes the same JSON into a scratch value and reports the error.
        o.call = [fn](Component& self, const Json& arg) {
            Arg a{};
            ReadContext ctx;
            std::string err;
            FieldCodec<Arg>::read(arg, a, ctx, err);
            (static_cast<T&>(self).*fn)(a);
        };
        info_.ops.push_back(std::move(o));
        return *this;
    }

    // Lets other members of a room call the operation registered last (a remote call). A call
    // from the network must carry exactly its arguments, each of the operation's type; text
    // must be valid UTF-8 free of control characters, and a number must lie within lo..hi,
    // which a numeric argument has to be given: without a range every such call is refused.
    TypeBuilder& remote() { return markRemote(false, 0.0, 0.0); }
    TypeBuilder& remote(double lo, double hi) { return markRemote(true, lo, hi); }

  private:
    // Builds the network check from what op() stored: arity and kind come from argType, and
    // checkArg is copied as it is now. It therefore has to follow the op() it marks. A "bool" or
    // "value" argument gets the arity and type checks only.
    TypeBuilder& markRemote(bool ranged, double lo, double hi) {
        OpInfo& o = info_.ops.back();
        const std::size_t arity = o.argType.empty() ? 0 : 1;
        const bool numeric = o.argType == "int" || o.argType == "float";
        const bool text = o.argType == "string";
        o.checkRemoteArgs = [check = o.checkArg, arity, numeric, text, ranged, lo, hi](
                                const Json& args, std::string& err) {
            if (!args.is_array() && !args.is_null())
                return err = "expected a list of arguments, got " + describeJsonType(args), false;
            // Null stands for an empty list, so a call without arguments may carry either null or
            // [].
            const std::size_t n = args.is_array() ? args.size() : 0;
            if (n != arity)
                return err = "takes " + std::to_string(arity) + " argument" +
                             (arity == 1 ? "" : "s") + ", got " + std::to_string(n),
                       false;
            if (arity == 0) return true;
            const Json& a = args[0];
            // The type check comes before the range and text tests because nlohmann's get and
            // get_ref throw on a value of the wrong type.
            if (!check(a, err)) return false;
            if (numeric && !ranged) return err = "has no range for its argument", false;
            if (numeric && !(a.get<double>() >= lo && a.get<double>() <= hi))
                return err = "expected a value from " + formatLimit(lo) + " to " + formatLimit(hi) +
                             ", got " + a.dump(),
                       false;
            if (text) {
                const std::string fault = nameFault(a.get_ref<const std::string&>());
                if (!fault.empty()) return err = "its argument " + fault, false;
            }
            return true;
        };
        return *this;
    }
    // Writes whole limits without a fraction for the error texts: 64.0 becomes 64, while 0.5 stays
    // 0.5.
    static std::string formatLimit(double v) {
        Json j = v;
        if (v == static_cast<double>(static_cast<long long>(v))) j = static_cast<long long>(v);
        return j.dump();
    }
    template <class A>
    static std::string argTypeName() {
        // bool is tested first because it also counts as integral and would come out as "int".
        // markRemote compares these names, so a change here has to be made there as well.
        if constexpr (std::is_same_v<A, bool>)
            return "bool";
        else if constexpr (std::is_integral_v<A> || std::is_enum_v<A>)
            return "int";
        else if constexpr (std::is_floating_point_v<A>)
            return "float";
        else if constexpr (std::is_same_v<A, std::string>)
            return "string";
        else
            return "value";
    }
    // Refers to the registry's own entry, so copies of a builder all describe the same type.
    TypeInfo& info_;
};

template <class T>
TypeBuilder<T> registerComponentType(const char* name) {
    // The operations cast Component& down to T, and the factory returns T as a Component; both
    // rest on this.
    static_assert(std::is_base_of_v<Component, T>);
    TypeInfo& info = TypeRegistry::global().add(name, typeid(T));
    info.isComponent = true;
    info.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    return TypeBuilder<T>(info);
}

// Records need no common base. op() does not compile for one that is not a Component, as its
// closure casts from Component&.
template <class T>
TypeBuilder<T> registerRecordType(const char* name) {
    TypeInfo& info = TypeRegistry::global().add(name, typeid(T));
    // The shared_ptr<void> keeps the deleter made for T, so the record is destroyed properly
    // though its type is hidden.
    info.createRecord = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
    return TypeBuilder<T>(info);
}

}  // namespace brawler

// Two levels are needed: ## pastes its operands unexpanded, so the outer macro lets __LINE__
// become a number first, giving names such as brawlerDescribe_12. Two registrations on one line
// would clash.
#define BRAWLER_REG_CONCAT2(a, b) a##b
#define BRAWLER_REG_CONCAT(a, b) BRAWLER_REG_CONCAT2(a, b)

// Registers component T under its own name; the block that follows describes it through `t`.
#define BRAWLER_COMPONENT(T) BRAWLER_COMPONENT_AS(T, #T)
// Declares a describe function, runs it from the initialiser of a static bool, and ends in the
// function's header, so the block written after the macro becomes its body. Initialisation order
// between source files is unspecified, so a block must not count on another file's types being
// registered already.
#define BRAWLER_COMPONENT_AS(T, NAME)                                                       \
    static void BRAWLER_REG_CONCAT(brawlerDescribe_, __LINE__)(::brawler::TypeBuilder<T>&); \
    static const bool BRAWLER_REG_CONCAT(brawlerRegistered_, __LINE__) = [] {               \
        auto b = ::brawler::registerComponentType<T>(NAME);                                 \
        BRAWLER_REG_CONCAT(brawlerDescribe_, __LINE__)(b);                                  \
        return true;                                                                        \
    }();                                                                                    \
    static void BRAWLER_REG_CONCAT(brawlerDescribe_,                                        \
                                   __LINE__)([[maybe_unused]] ::brawler::TypeBuilder<T> & t)

// Works like BRAWLER_COMPONENT_AS but registers through registerRecordType. The name is passed
// separately, so it can differ from the C++ type's name.
#define BRAWLER_RECORD(T, NAME)                                                             \
    static void BRAWLER_REG_CONCAT(brawlerDescribe_, __LINE__)(::brawler::TypeBuilder<T>&); \
    static const bool BRAWLER_REG_CONCAT(brawlerRegistered_, __LINE__) = [] {               \
        auto b = ::brawler::registerRecordType<T>(NAME);                                    \
        BRAWLER_REG_CONCAT(brawlerDescribe_, __LINE__)(b);                                  \
        return true;                                                                        \
    }();                                                                                    \
    static void BRAWLER_REG_CONCAT(brawlerDescribe_,                                        \
                                   __LINE__)([[maybe_unused]] ::brawler::TypeBuilder<T> & t)
