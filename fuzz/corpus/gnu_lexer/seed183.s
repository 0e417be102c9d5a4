dsll32
