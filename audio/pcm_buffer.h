// 16-bit PCM buffers as Allegro plays them: unsigned values, 0x8000 silent.
#pragma once

// Flips the top bit of every 16-bit value in the first `bytes` bytes (taken
// as 32-bit words, a trailing half word included): signed PCM becomes
// Allegro's unsigned form, 0 -> 0x8000, -32768 -> 0x0000, 32767 -> 0xFFFF.
void mp3_pcm_to_unsigned(void* data, long long bytes);
// Fills the first `bytes` bytes with unsigned silence (0x8000 values).
void mp3_pcm_silence(void* data, long long bytes);
