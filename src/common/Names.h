#pragma once
// The game's shared vocabulary: scene names, tags, animation parameters, input names and the
// objects looked up by name. Everything here is compared as text at run time, so these are
// the one place the spellings live.
namespace brawler::names {

// Scenes, in build order.
inline constexpr const char* kSceneMenu = "menu";
inline constexpr const char* kSceneArena = "scene1";
inline constexpr const char* kSceneLauncher = "Tavro-Launcher";
inline constexpr const char* kSceneOnline = "mabar";

// Tags.
inline constexpr const char* kTagPlayer = "Player";
inline constexpr const char* kTagEnemy = "Musuh";
inline constexpr const char* kTagOnline = "Online";
inline constexpr const char* kTagUntagged = "Untagged";
inline constexpr const char* kTagSkin = "Skin";

// Animation parameters written by name (booleans and triggers share some names).
inline constexpr const char* kRun = "Run";
inline constexpr const char* kWalkBackward = "Walk Backward";
inline constexpr const char* kIdle = "Idle";
inline constexpr const char* kInAir = "InAir";
inline constexpr const char* kPunchTrigger = "PunchTrigger";
inline constexpr const char* kKickTrigger = "KickTrigger";
inline constexpr const char* kUppercutTrigger = "UppercutTrigger";
inline constexpr const char* kHighSmashTrigger = "HighSmashTrigger";
inline constexpr const char* kVictory2Trigger = "Victory2Trigger";
inline constexpr const char* kJumpTrigger = "JumpTrigger";
inline constexpr const char* kLightHitTrigger = "LightHitTrigger";
inline constexpr const char* kKnockdownTrigger = "KnockdownTrigger";
inline constexpr const char* kDeathTrigger = "DeathTrigger";
inline constexpr const char* kEnd = "end";  // the end-of-match transition's boolean

// Input.
inline constexpr const char* kAxisHorizontal = "Horizontal";
inline constexpr const char* kAxisVertical = "Vertical";
inline constexpr const char* kAxisLookX = "Look X";
inline constexpr const char* kAxisLookY = "Look Y";
inline constexpr int kPointerAttack = 0;
inline constexpr int kPointerJump = 1;

// Objects looked up by name.
inline constexpr const char* kCooldownText = "cooldownText";
inline constexpr const char* kFixedJoystick = "FixedJoystick";
inline constexpr const char* kCanvasUI = "CanvasUI";
inline constexpr const char* kCanvasTransisi = "CanvasTransisi";
inline constexpr const char* kParticleContainer = "Particle Container";

}  // namespace brawler::names

namespace brawler {

enum class AttackType { Punch = 0, Kick = 1, Slam = 2 };

}  // namespace brawler
