#include "tests/jni_host/strict_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

namespace jnihost {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stdout, "FATAL jni: %s\n", what.c_str());
  std::fprintf(stderr, "FATAL jni: %s\n", what.c_str());
  std::fflush(nullptr);
  std::abort();
}

enum class Kind { kString, kIntArray, kBooleanArray, kObjectArray, kClass, kObject, kThrowable };

struct Object {
  Kind kind;
  std::u16string text;  // string, or the class name / throwable class
  std::vector<jint> ints;
  std::vector<jboolean> booleans;
  std::vector<Object*> elements;
};

// A reference as the library holds it: local to one thread, or global.
struct Ref {
  Object* object;
  bool global;
  bool deleted = false;
  std::thread::id owner;
};

std::mutex g_mutex;  // guards everything below
std::unordered_set<Ref*> g_refs;
Object g_class{Kind::kClass, u"NbCapi", {}, {}, {}};
Object g_instance{Kind::kObject, u"NbCapi", {}, {}, {}};
std::vector<StrictVm::Message> g_messages;
bool g_found_class = false, g_found_show = false;
char g_show_method;  // its address is the method ID

struct ThreadState {
  bool attached = false;
  JNIEnv env{};
  Object* pending = nullptr;
  std::vector<std::vector<Ref*>> frames;  // local frames pushed
};
thread_local ThreadState t_thread;

JNINativeInterface_ g_functions;
JNIInvokeInterface_ g_invoke;
JavaVM g_vm;

// Every call through an environment: from its own, attached thread.
void Enter(JNIEnv* env, bool allowed_with_exception = false) {
  if (!t_thread.attached) Fail("JNIEnv used on a thread that is not attached");
  if (env != &t_thread.env) Fail("JNIEnv of another thread used");
  if (t_thread.pending != nullptr && !allowed_with_exception) {
    Fail("JNI function called with an exception pending");
  }
}

jobject NewRef(Object* object, bool global) {
  if (object == nullptr) return nullptr;
  auto* ref = new Ref{object, global, false, std::this_thread::get_id()};
  std::lock_guard<std::mutex> lock(g_mutex);
  g_refs.insert(ref);
  if (!global && !t_thread.frames.empty()) t_thread.frames.back().push_back(ref);
  return reinterpret_cast<jobject>(ref);
}

Ref* RefOf(jobject handle) {
  auto* ref = reinterpret_cast<Ref*>(handle);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_refs.count(ref) == 0) Fail("not a reference this VM gave out");
  if (ref->deleted) Fail("reference used after it was deleted");
  if (!ref->global && ref->owner != std::this_thread::get_id()) {
    Fail("local reference used on another thread");
  }
  return ref;
}

Object* Deref(jobject handle, Kind kind, const char* what) {
  if (handle == nullptr) Fail(std::string("null ") + what);
  Object* object = RefOf(handle)->object;
  if (object->kind != kind) Fail(std::string("not a ") + what);
  return object;
}

void Throw(const char16_t* name) {
  t_thread.pending = new Object{Kind::kThrowable, name, {}, {}, {}};
}

void CheckRange(jsize start, jsize length, size_t size, const char* what) {
  if (start < 0 || length < 0 || static_cast<size_t>(start) + length > size) {
    Fail(std::string(what) + " region outside the array");
  }
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string Utf16(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char b = text[i];
    uint32_t c;
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k) c = (c << 6) | (text[i + k] & 0x3F);
    i += extra + 1;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// --- The environment functions the library uses. ---

jclass JNICALL FindClass(JNIEnv* env, const char* name) {
  Enter(env);
  if (std::string(name) == "NbCapi") {
    g_found_class = true;
    return static_cast<jclass>(NewRef(&g_class, false));
  }
  Throw(u"java/lang/NoClassDefFoundError");
  return nullptr;
}

jmethodID JNICALL GetStaticMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
  Enter(env);
  Deref(cls, Kind::kClass, "class");
  if (std::string(name) == "showMessage" &&
      std::string(sig) == "(Ljava/lang/String;Ljava/lang/String;I)I") {
    g_found_show = true;
    return reinterpret_cast<jmethodID>(&g_show_method);
  }
  Throw(u"java/lang/NoSuchMethodError");
  return nullptr;
}

// NbCapi.showMessage(caption, text, flags): recorded and answered as the
// environment variable JNIHOST_ANSWER says for questions (yes or no, default
// no); other boxes are answered OK.
jint JNICALL CallStaticIntMethod(JNIEnv* env, jclass cls, jmethodID method, ...) {
  Enter(env);
  Deref(cls, Kind::kClass, "class");
  if (method != reinterpret_cast<jmethodID>(&g_show_method)) Fail("unknown static method");
  va_list args;
  va_start(args, method);
  jstring caption = va_arg(args, jstring);
  jstring text = va_arg(args, jstring);
  jint flags = va_arg(args, jint);
  va_end(args);
  StrictVm::Message m{Utf8(Deref(caption, Kind::kString, "caption")->text),
                      Utf8(Deref(text, Kind::kString, "text")->text), flags};
  std::printf("message: %s | %s | 0x%x\n", m.caption.c_str(), m.text.c_str(),
              static_cast<unsigned>(flags));
  std::fflush(stdout);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_messages.push_back(m);
  }
  const char* answer = std::getenv("JNIHOST_ANSWER");
  bool yes = answer != nullptr && std::string(answer) == "yes";
  return (flags & 0xF) == 0x4 ? (yes ? 6 : 7) : 1;  // MB_YESNO: IDYES / IDNO; else IDOK
}

jobject JNICALL NewGlobalRef(JNIEnv* env, jobject object) {
  Enter(env);
  return object == nullptr ? nullptr : NewRef(RefOf(object)->object, true);
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject object) {
  Enter(env, true);
  if (object == nullptr) return;
  Ref* ref = RefOf(object);
  if (ref->global) Fail("DeleteLocalRef of a global reference");
  std::lock_guard<std::mutex> lock(g_mutex);
  ref->deleted = true;
}

jboolean JNICALL ExceptionCheck(JNIEnv* env) {
  Enter(env, true);
  return t_thread.pending != nullptr;
}

void JNICALL ExceptionClear(JNIEnv* env) {
  Enter(env, true);
  t_thread.pending = nullptr;
}

jint JNICALL PushLocalFrame(JNIEnv* env, jint capacity) {
  Enter(env, true);
  if (capacity < 0) Fail("negative local frame capacity");
  t_thread.frames.emplace_back();
  return 0;
}

jobject JNICALL PopLocalFrame(JNIEnv* env, jobject result) {
  Enter(env, true);
  if (t_thread.frames.empty()) Fail("PopLocalFrame without PushLocalFrame");
  Object* kept = result != nullptr ? RefOf(result)->object : nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (Ref* ref : t_thread.frames.back()) ref->deleted = true;
  }
  t_thread.frames.pop_back();
  return NewRef(kept, false);
}

jsize JNICALL GetArrayLength(JNIEnv* env, jarray array) {
  Enter(env);
  if (array == nullptr) Fail("GetArrayLength of null");
  Object* a = RefOf(array)->object;
  switch (a->kind) {
    case Kind::kIntArray: return static_cast<jsize>(a->ints.size());
    case Kind::kBooleanArray: return static_cast<jsize>(a->booleans.size());
    case Kind::kObjectArray: return static_cast<jsize>(a->elements.size());
    default: Fail("GetArrayLength of something that is no array");
  }
}

jobject JNICALL GetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index) {
  Enter(env);
  Object* a = Deref(array, Kind::kObjectArray, "object array");
  if (index < 0 || static_cast<size_t>(index) >= a->elements.size()) {
    Fail("GetObjectArrayElement index " + std::to_string(index) + " outside the array");
  }
  return NewRef(a->elements[index], false);
}

void JNICALL SetObjectArrayElement(JNIEnv* env, jobjectArray array, jsize index, jobject value) {
  Enter(env);
  Object* a = Deref(array, Kind::kObjectArray, "object array");
  if (index < 0 || static_cast<size_t>(index) >= a->elements.size()) {
    Fail("SetObjectArrayElement index " + std::to_string(index) + " outside the array");
  }
  Object* v = value != nullptr ? Deref(value, Kind::kString, "String (the arrays hold strings)")
                               : nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  a->elements[index] = v;
}

jsize JNICALL GetStringLength(JNIEnv* env, jstring string) {
  Enter(env);
  return static_cast<jsize>(Deref(string, Kind::kString, "string")->text.size());
}

void JNICALL GetStringRegion(JNIEnv* env, jstring string, jsize start, jsize length, jchar* buf) {
  Enter(env);
  Object* s = Deref(string, Kind::kString, "string");
  CheckRange(start, length, s->text.size(), "GetStringRegion");
  for (jsize i = 0; i < length; ++i) buf[i] = s->text[start + i];
}

jstring JNICALL NewStringOfChars(JNIEnv* env, const jchar* chars, jsize length) {
  Enter(env);
  if (length < 0 || (length > 0 && chars == nullptr)) Fail("NewString with a bad buffer");
  auto* s = new Object{Kind::kString, std::u16string(chars, chars + length), {}, {}, {}};
  return static_cast<jstring>(NewRef(s, false));
}

void JNICALL GetIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize length, jint* buf) {
  Enter(env);
  Object* a = Deref(array, Kind::kIntArray, "int array");
  CheckRange(start, length, a->ints.size(), "GetIntArrayRegion");
  for (jsize i = 0; i < length; ++i) buf[i] = a->ints[start + i];
}

void JNICALL SetIntArrayRegion(JNIEnv* env, jintArray array, jsize start, jsize length,
                               const jint* buf) {
  Enter(env);
  Object* a = Deref(array, Kind::kIntArray, "int array");
  CheckRange(start, length, a->ints.size(), "SetIntArrayRegion");
  for (jsize i = 0; i < length; ++i) a->ints[start + i] = buf[i];
}

void JNICALL GetBooleanArrayRegion(JNIEnv* env, jbooleanArray array, jsize start, jsize length,
                                   jboolean* buf) {
  Enter(env);
  Object* a = Deref(array, Kind::kBooleanArray, "boolean array");
  CheckRange(start, length, a->booleans.size(), "GetBooleanArrayRegion");
  for (jsize i = 0; i < length; ++i) buf[i] = a->booleans[start + i];
}

void JNICALL SetBooleanArrayRegion(JNIEnv* env, jbooleanArray array, jsize start, jsize length,
                                   const jboolean* buf) {
  Enter(env);
  Object* a = Deref(array, Kind::kBooleanArray, "boolean array");
  CheckRange(start, length, a->booleans.size(), "SetBooleanArrayRegion");
  for (jsize i = 0; i < length; ++i) {
    if (buf[i] > 1) Fail("a jboolean other than 0 or 1 stored");
    a->booleans[start + i] = buf[i];
  }
}

// --- The VM's invocation functions. ---

jint JNICALL GetEnv(JavaVM* vm, void** penv, jint version) {
  if (vm != &g_vm) Fail("GetEnv on another VM");
  if (version < JNI_VERSION_1_2 || version > JNI_VERSION_10) return JNI_EVERSION;
  *penv = t_thread.attached ? &t_thread.env : nullptr;
  return t_thread.attached ? JNI_OK : JNI_EDETACHED;
}

jint JNICALL AttachCurrentThreadAsDaemon(JavaVM* vm, void** penv, void* args) {
  if (vm != &g_vm) Fail("AttachCurrentThreadAsDaemon on another VM");
  if (args != nullptr && static_cast<JavaVMAttachArgs*>(args)->version < JNI_VERSION_1_2) {
    Fail("attach arguments of an old version");
  }
  t_thread.attached = true;
  t_thread.env.functions = &g_functions;
  *penv = &t_thread.env;
  return JNI_OK;
}

jint JNICALL DetachCurrentThread(JavaVM* vm) {
  if (vm != &g_vm) Fail("DetachCurrentThread on another VM");
  if (!t_thread.attached) Fail("DetachCurrentThread of a thread that is not attached");
  if (!t_thread.frames.empty()) Fail("DetachCurrentThread with local frames still pushed");
  t_thread.attached = false;
  t_thread.pending = nullptr;
  return JNI_OK;
}

// Every other slot: a function that names its slot and ends the process.
template <size_t Slot>
void JNICALL Trap() {
  Fail("JNI function in slot " + std::to_string(Slot) + " is not provided by the test host");
}

template <size_t... Slots>
void FillWithTraps(void** table, std::index_sequence<Slots...>) {
  ((table[Slots] = reinterpret_cast<void*>(&Trap<Slots>)), ...);
}

template <typename Table>
void Trapped(Table* table) {
  constexpr size_t kSlots = sizeof(Table) / sizeof(void*);
  FillWithTraps(reinterpret_cast<void**>(table), std::make_index_sequence<kSlots>());
}

}  // namespace

StrictVm::StrictVm() {
  Trapped(&g_functions);
  g_functions.FindClass = FindClass;
  g_functions.GetStaticMethodID = GetStaticMethodID;
  g_functions.CallStaticIntMethod = CallStaticIntMethod;
  g_functions.NewGlobalRef = NewGlobalRef;
  g_functions.DeleteLocalRef = DeleteLocalRef;
  g_functions.ExceptionCheck = ExceptionCheck;
  g_functions.ExceptionClear = ExceptionClear;
  g_functions.PushLocalFrame = PushLocalFrame;
  g_functions.PopLocalFrame = PopLocalFrame;
  g_functions.GetArrayLength = GetArrayLength;
  g_functions.GetObjectArrayElement = GetObjectArrayElement;
  g_functions.SetObjectArrayElement = SetObjectArrayElement;
  g_functions.GetStringLength = GetStringLength;
  g_functions.GetStringRegion = GetStringRegion;
  g_functions.NewString = NewStringOfChars;
  g_functions.GetIntArrayRegion = GetIntArrayRegion;
  g_functions.SetIntArrayRegion = SetIntArrayRegion;
  g_functions.GetBooleanArrayRegion = GetBooleanArrayRegion;
  g_functions.SetBooleanArrayRegion = SetBooleanArrayRegion;
  Trapped(&g_invoke);
  g_invoke.GetEnv = GetEnv;
  g_invoke.AttachCurrentThreadAsDaemon = AttachCurrentThreadAsDaemon;
  g_invoke.DetachCurrentThread = DetachCurrentThread;
  g_vm.functions = &g_invoke;
  t_thread.attached = true;
  t_thread.env.functions = &g_functions;
}

JavaVM* StrictVm::vm() { return &g_vm; }
JNIEnv* StrictVm::env() { return &t_thread.env; }

jstring StrictVm::NewString(const std::string& utf8) {
  return static_cast<jstring>(NewRef(new Object{Kind::kString, Utf16(utf8), {}, {}, {}}, false));
}

jobjectArray StrictVm::NewStringArray(const std::vector<std::string>& utf8, bool null_elements) {
  auto* a = new Object{Kind::kObjectArray, u"[Ljava/lang/String;", {}, {}, {}};
  for (const std::string& s : utf8) {
    a->elements.push_back(null_elements ? nullptr : new Object{Kind::kString, Utf16(s), {}, {}, {}});
  }
  return static_cast<jobjectArray>(NewRef(a, false));
}

jintArray StrictVm::NewIntArray(const std::vector<jint>& values) {
  return static_cast<jintArray>(NewRef(new Object{Kind::kIntArray, u"[I", values, {}, {}}, false));
}

jbooleanArray StrictVm::NewBooleanArray(const std::vector<bool>& values) {
  auto* a = new Object{Kind::kBooleanArray, u"[Z", {}, {}, {}};
  for (bool v : values) a->booleans.push_back(v ? 1 : 0);
  return static_cast<jbooleanArray>(NewRef(a, false));
}

jobject StrictVm::NbCapiObject() { return NewRef(&g_instance, false); }

std::vector<std::string> StrictVm::Strings(jobjectArray array) {
  std::vector<std::string> out;
  for (Object* e : Deref(array, Kind::kObjectArray, "object array")->elements) {
    out.push_back(e != nullptr ? Utf8(e->text) : "(null)");
  }
  return out;
}

std::vector<jint> StrictVm::Ints(jintArray array) {
  return Deref(array, Kind::kIntArray, "int array")->ints;
}

std::vector<bool> StrictVm::Booleans(jbooleanArray array) {
  std::vector<bool> out;
  for (jboolean b : Deref(array, Kind::kBooleanArray, "boolean array")->booleans) out.push_back(b != 0);
  return out;
}

bool StrictVm::found_class() const { return g_found_class; }
bool StrictVm::found_show_message() const { return g_found_show; }

std::vector<StrictVm::Message> StrictVm::Messages() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_messages;
}

}  // namespace jnihost
