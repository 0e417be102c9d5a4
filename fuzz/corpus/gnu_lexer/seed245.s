two */ d
