# The server's offer when no free question is left (the sandbox's blocked pop-up: reward,
# subscribe, later): its reward button plays a rewarded video whose reward lands and closes
# the offer; its subscribe button opens the membership screen. The reward is claimed once.
zarn_add_ads_drive_test(popup_reward popup-reward.drive [[{"fill":true,"reward_seconds":3,"auto":"ask"}]]
  --log-count "request 5YH" 1 --log-count "request QW1" 1 --log-count "request XVX" 1)
zarn_add_ads_drive_test(popup_subscribe popup-subscribe.drive [[{"fill":true}]]
  --log-count "request 5YH" 0 --log-count "request XVX" 0)
