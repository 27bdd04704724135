/*
 * Defines the names as compile-time strings, so that both sides compare the same text.
 * DesktopNativeLayer repeats the class names as its own constants.
 */
#pragma once
// Names on the native side that the app and the desktop stand-in share.
namespace platform::NativeClass {
inline constexpr const char* Activity = "com.unity3d.player.UnityPlayerActivity";
inline constexpr const char* Context = "android.content.Context";
inline constexpr const char* Application = "com.zarn.assistant.ZarnApplication";
inline constexpr const char* WXBridge = "com.QV.Mrl.WXBridge";
inline constexpr const char* Oaid = "com.zarn.oaid.OaidHelper";
inline constexpr const char* Telephony = "android.telephony.TelephonyManager";
inline constexpr const char* Resolver = "android.content.ContentResolver";
// The $ separates a nested class from the class around it.
inline constexpr const char* SecureSettings = "android.provider.Settings$Secure";
// Written with slashes where the other names have dots; callers must use this exact spelling.
inline constexpr const char* BuildVersion = "android/os/Build$VERSION";
inline constexpr const char* Clipboard = "com.androidclicp.ClipboardTools";
inline constexpr const char* Installer = "com.zarn.assistant.ApkInstaller";
// A permission, not a class.
inline constexpr const char* ReadPhoneState = "android.permission.READ_PHONE_STATE";
}  // namespace platform::NativeClass
