dsll32 rt,rt,0
