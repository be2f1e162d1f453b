/* The machine-dependent part of jni.h for the Windows target (MinGW-w64),
   used with the JDK's jni.h in place of the Linux jni_md.h: exports are
   dllexport, calls stdcall (what a Windows JVM calls on 32-bit), and the
   integer types those of the Windows JDK (jint a long, 32 bits on Windows). */
#ifndef NB_WINDOWS_JNI_MD_H
#define NB_WINDOWS_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
