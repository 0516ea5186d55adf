// Sound samples, channels and music streams.
#include "EngineImpl.h"

bool EngineImpl::InitSound() { return soundRunning_; }
void EngineImpl::ShutdownSound() { soundRunning_ = false; }
void EngineImpl::UpdateSound() {}
void EngineImpl::OnActivateSound(bool) {}

// ---- Sound and music -------------------------------------------------------------

int EngineImpl::LoadSound(const wchar_t*) { return INVALID_HANDLE; }
void EngineImpl::ReleaseAllSounds() {}
void EngineImpl::ReleaseSound(int) {}
void EngineImpl::PlaySound(int) {}
int EngineImpl::CreateChannel(int) { return INVALID_HANDLE; }
void EngineImpl::StopChannel(int) {}
void EngineImpl::PlayChannel(int, float, int) {}
bool EngineImpl::IsChannelPlaying(int) { return false; }
void EngineImpl::PauseChannel(int) {}
void EngineImpl::SetChannelVolume(int, float) {}
void EngineImpl::SetChannelPan(int, float) {}
void EngineImpl::SetSoundVolume(float volume) { soundVolume_ = volume; }
float EngineImpl::GetSoundVolume() { return soundVolume_; }
int EngineImpl::LoadMusic(const wchar_t*) { return INVALID_HANDLE; }
void EngineImpl::ReleaseAllMusic() {}
void EngineImpl::ReleaseMusic(int) {}
void EngineImpl::PlayMusic(int, float, bool) {}
void EngineImpl::StopMusic(int) {}
void EngineImpl::PauseMusic(int) {}
void EngineImpl::ResumeMusic(int) {}
void EngineImpl::SetMusicVolume(float volume) { musicVolume_ = volume; }
void EngineImpl::SetMusicTrackVolume(int, float) {}
void EngineImpl::FadeMusic(int, float, float) {}
bool EngineImpl::IsMusicPlaying(int) { return false; }
double EngineImpl::GetMusicPosition(int) { return 0.0; }
double EngineImpl::GetMusicLength(int) { return 0.0; }
float EngineImpl::GetMusicVolume() { return musicVolume_; }
