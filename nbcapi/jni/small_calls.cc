// Small entry points that need no global object.
#include <jni.h>

// The configurator's own log calls are accepted and ignored: nothing is written.
extern "C" JNIEXPORT jint JNICALL Java_NbCapi_SchreibeLog(JNIEnv*, jobject, jstring) { return 0; }
